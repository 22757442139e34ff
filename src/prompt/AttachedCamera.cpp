/*
 * Looks at the attached cameras for the prompt. It waits until the same cameras, under the normal
 * or recovery product id, show on two looks a poll apart. Then, with the host limited to each
 * camera's location, it names the camera by serial number or place and reads each update task's
 * device and image versions.
 */
#include "prompt/AttachedCamera.h"

#include "fwupdate/ResourceImageProvider.h"
#include "fwupdate/backend/RegisterBackend.h"
#include "fwupdate/controller/ControllerFactory.h"
#include "platform/clock/Clock.h"
#include "platform/usb/PlaceHost.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/UsbPlace.h"
#include "platform/usb/UsbStrings.h"
#include "product/UsbIds.h"
#include "util/EscapedText.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace corvane::prompt {

namespace {

namespace usb = platform::usb;
using namespace std::chrono_literals;

// A camera just plugged in enumerates, and one in recovery mode may come
// back under its normal id; this long at most is waited for it to settle.
constexpr std::chrono::nanoseconds kSettleLimit = 15s;
constexpr std::chrono::nanoseconds kSettlePoll = 1s;

struct Attached {
    std::uint32_t locationId = 0;
    std::uint16_t productId = 0;
    bool operator==(const Attached&) const = default;
};

std::vector<Attached> AttachedCameras()
{
    std::vector<Attached> cameras;
    // Only the vendor is matched, and both product ids are kept, so a camera in recovery mode is
    // seen too.
    for (const auto& service : usb::Host()->Match({product::kCorvaVendorId, std::nullopt, std::nullopt})) {
        const usb::UsbDeviceProperties& properties = service->Properties();
        if (properties.productId == product::kCameraProductId ||
            properties.productId == product::kCameraRecoveryProductId)
            cameras.push_back({properties.locationId, properties.productId});
    }
    return cameras;
}

// The same cameras on two looks a second apart, some of them at least.
std::vector<Attached> SettledCameras()
{
    const auto start = platform::Now();
    std::vector<Attached> before = AttachedCameras();
    // Returns on the first poll whose list equals the previous one and is not empty. Otherwise it
    // gives up after the limit with an empty list, which covers both no camera and cameras that
    // never settle.
    while (platform::Now() - start < kSettleLimit) {
        platform::SleepFor(kSettlePoll);
        std::vector<Attached> now = AttachedCameras();
        if (!now.empty() && now == before)
            return now;
        before = std::move(now);
    }
    return {};
}

std::string CameraName(const Attached& attached)
{
    // Opens the service at the camera's location to read its serial number. A failed open, or an
    // empty or missing serial, falls back to the place text.
    for (const auto& service : usb::Host()->Match({product::kCorvaVendorId, attached.productId, std::nullopt})) {
        if (service->Properties().locationId != attached.locationId)
            continue;
        std::unique_ptr<usb::IUsbDevice> device;
        if (service->Open(device) == usb::kUsbSuccess && device) {
            if (auto serial = usb::ReadDeviceStrings(*device).serialNumber; serial && !serial->empty())
                return *serial;
        }
    }
    char place[48];
    std::snprintf(place, sizeof place, "camera %04x:%04x at %08x", product::kCorvaVendorId, attached.productId,
                  attached.locationId);
    return place;
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void ReadVersions(CameraLook& look)
{
    const auto controller = fwupdate::controller::CreateUpdateController();
    if (!fwupdate::backend::RegisterBackend(*controller))
        return;
    for (const fwupdate::IUpdateTask* task : controller->GetTasks())
        controller->SetTaskImageProvider(task->GetId(),
                                         std::make_unique<fwupdate::ResourceImageProvider>(UpperCase(task->GetId())));
    for (const fwupdate::IUpdateTask* task : controller->GetTasks()) {
        const fwupdate::DeviceInfo device = task->GetDeviceInfo(false);
        const fwupdate::ImageInfo image = task->GetImageInfo();
        // Each task adds "id device -> image" to the versions, with "?" for a side that is absent.
        const std::string separator = look.versions.empty() ? "" : ", ";
        // Versions are the camera's and the image's bytes: kept, compared and
        // said in the journal only escaped.
        look.versions += separator + task->GetId() + " " + (device.present ? util::EscapedText(device.version) : "?") +
                         " -> " + (image.present ? util::EscapedText(image.version) : "?");
        if (image.present)
            look.images += (look.images.empty() ? "" : ", ") + task->GetId() + " " + util::EscapedText(image.version);
        // An update is flagged only when both versions are present and the task's own comparator
        // finds the image newer.
        if (device.present && image.present &&
            task->GetVersionComparator()(device.version, image.version) == fwupdate::VersionRelation::TargetNewer)
            look.updateAvailable = true;
    }
}

} // namespace

std::vector<CameraLook> LookAtCameras(const std::optional<std::string>& place)
{
    std::vector<CameraLook> looks;
    for (const Attached& attached : SettledCameras()) {
        CameraLook look;
        look.place = "usb-" + usb::UsbLocationText(attached.locationId);
        if (place && look.place != *place)
            continue;
        // The engine refuses to choose among several cameras.
        const auto alone = std::make_shared<usb::PlaceHost>(usb::Host(), attached.locationId);
        // Scoped, so the engine's tasks see only this camera while it is named and read.
        const usb::ScopedHost scope(alone);
        look.camera = util::EscapedText(CameraName(attached));
        if (!alone->Refused())
            ReadVersions(look);
        // Read after ReadVersions, so a refusal met while reading also counts.
        look.heldElsewhere = alone->Refused();
        looks.push_back(std::move(look));
    }
    return looks;
}

} // namespace corvane::prompt
