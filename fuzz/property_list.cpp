// The property lists the window reads (the version map, the brand): any
// bytes, XML or binary, as Qt values, and the version map's lookups on them.
#include "Frontends/common/VersionMap.h"
#include "app/PropertyList.h"

#include <QByteArray>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QVariant contents = corvane::app::ParsePropertyList(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    corvane::frontend::VersionMap map;
    if (!map.Load(contents))
        return 0;
    QString device;
    QString image;
    map.Map(QVariantMap{{"video", "2.5.4660"}}, &device, QVariantMap{{"video", "2.6.5012"}, {"audio", "1"}}, &image);
    return 0;
}
