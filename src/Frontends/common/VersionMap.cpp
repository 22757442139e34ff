/*
 * Loads the bundle's version map plist and turns a set of raw component versions into a display
 * version by building a version key and looking up its Version entry. Read(), Read(path) and Load
 * all end in Load, which either replaces the whole map or clears it.
 */
#include "Frontends/common/VersionMap.h"

#include "app/CorvaGenUtil.h"
#include "app/PropertyList.h"
#include "platform/bundle/Bundle.h"
#include "product/UsbIds.h"

#include <QFile>

namespace corvane::frontend {

bool VersionMap::Read()
{
    const auto path = platform::Bundle::Main().PathForResource("versionMap", "plist");
    if (!path) {
        // Cleared so that a failed reread never leaves an earlier map in use.
        map_.clear();
        return false;
    }
    return Read(QFile::decodeName(path->c_str()));
}

bool VersionMap::Read(const QString& path)
{
    return Load(app::ReadPropertyList(path));
}

bool VersionMap::Load(const QVariant& contents)
{
    if (contents.typeId() != QMetaType::QVariantMap) {
        map_.clear();
        return false;
    }
    map_ = contents.toMap();
    return true;
}

bool VersionMap::Empty() const
{
    return map_.isEmpty();
}

bool VersionMap::Map(const QVariantMap& deviceComponents, QString* deviceVersion, const QVariantMap& imageComponents,
                     QString* imageVersion) const
{
    // Both sides are always mapped once this check passes, because a missing key still yields
    // "1.1".
    if (deviceComponents.isEmpty() || imageComponents.isEmpty() || map_.isEmpty())
        return false;
    const QString device = DisplayVersion(deviceComponents);
    const QString image = DisplayVersion(imageComponents);
    if (deviceVersion)
        *deviceVersion = device;
    if (imageVersion)
        *imageVersion = image;
    return true;
}

QString VersionMap::DisplayVersion(const QVariantMap& components) const
{
    const auto component = [&components](const char* taskId) {
        // A component missing from the map gives an empty string in the key.
        return components.value(QString::fromLatin1(taskId)).toString();
    };
    const QString key = app::CorvaGenUtil::GenerateVersionKeyFromCombinedPid(
        CameraProductIdText(), component("video"), component("mcu2"), component("audio"), component("codec"));
    // A missing key, a value that is not a dictionary, or an empty or absent Version all end as an
    // empty string here.
    const QString version = map_.value(key).toMap().value(QStringLiteral("Version")).toString();
    return version.isEmpty() ? QStringLiteral("1.1") : version;
}

QString CameraProductIdText()
{
    // Width 4, base 16, zero fill, then upper case: an id of 0x3f gives "003F".
    return QStringLiteral("%1").arg(product::kCameraProductId, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace corvane::frontend
