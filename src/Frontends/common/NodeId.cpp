#include "Frontends/common/DebugLogUpload.h"

#include <QByteArray>
#include <QUuid>

#include <systemd/sd-id128.h>

namespace corvane::frontend {

namespace {

// This application's own key for the machine id: the same machine always
// gives the same node id, and no other program's id can be matched to it.
constexpr sd_id128_t kApplicationId{
    {0x27, 0x70, 0x78, 0x98, 0x1b, 0xdf, 0x4f, 0x2b, 0x8c, 0xd1, 0xe0, 0xda, 0x9e, 0x91, 0x02, 0xbb}};

} // namespace

QString GetNodeId()
{
    sd_id128_t id{};
    if (sd_id128_get_machine_app_specific(kApplicationId, &id) < 0)
        return {};
    const QByteArray bytes(reinterpret_cast<const char*>(id.bytes), sizeof id.bytes);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace corvane::frontend
