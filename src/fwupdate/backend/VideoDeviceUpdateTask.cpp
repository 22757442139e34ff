/*
 * Updates the camera's main firmware by routing the base task's hooks to an Impl that holds the
 * open UVC device, a log callback and a RunReport with progress, error code and result.
 * DoOpenDevice opens the camera, DoGetDeviceInfo reads the running version from an extension-unit
 * control, and DoPerformUpdate calls Impl::Run. Run fetches and checks the provider's image again,
 * then initiates, sends and finalizes the update through the Ait helpers and reboots the camera.
 * Progress moves through fixed points (1, 2, 57, 92), and the send and finalize phases fill the
 * spans between them. Run needs a device opened by DoOpenDevice, and DoCloseDevice drops it.
 */
#include "fwupdate/backend/VideoDeviceUpdateTask.h"

#include "fwupdate/ErrorCodes.h"
#include "fwupdate/backend/AitFirmwareTransfer.h"
#include "fwupdate/backend/CameraReboot.h"
#include "fwupdate/backend/ExtensionUnits.h"
#include "fwupdate/backend/FirmwareImage.h"
#include "fwupdate/backend/RunReport.h"
#include "platform/clock/Clock.h"
#include "product/UsbIds.h"
#include "uvc/UvcDeviceFactory.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::fwupdate::backend {

using util::LogLevel;

namespace {

// Selector passed with CORVANE_DEVICE_INFO to read the running firmware version; DoGetDeviceInfo
// accepts only a four-byte reply.
constexpr std::uint8_t kFirmwareVersionSelector = 1;
// The only vendor/product pair this task opens; the recovery product id is never tried, so a
// camera in recovery is not opened here.
const util::UsbId kCamera{product::kCorvaVendorId, product::kCameraProductId};

// Progress points of the run's phases.
constexpr std::int32_t kImageReadProgress = 1;
constexpr std::int32_t kInitiatedProgress = 2;
// Must match its neighbours: kInitiatedProgress + kSendSpan = 2 + 55 = kSentProgress, so changing
// one means changing the other.
constexpr std::int32_t kSendSpan = 55;
constexpr std::int32_t kSentProgress = 57;
// Likewise kSentProgress + kFinalizeSpan = 57 + 35 = kFinalizedProgress; DoPerformUpdate covers
// the last 8 points when it sets 100.
constexpr std::int32_t kFinalizeSpan = 35;
constexpr std::int32_t kFinalizedProgress = 92;

} // namespace

// Holds the state that the task's const hooks change (the device and the report), reached through
// impl_.
struct VideoDeviceUpdateTask::Impl {
    // The lambda captures this and forwards to owner.LogMessage, so the Impl must stay at the
    // address it was built at, as it does inside the unique_ptr.
    explicit Impl(const VideoDeviceUpdateTask& task)
        : owner(task), log([this](const std::string& message, LogLevel level) { owner.LogMessage(message, level); })
    {
    }

    // Checks the image's tag; logs the outcome.
    bool VerifyImage(const std::vector<unsigned char>& image) const
    {
        // Only Valid falls through to the success log; both failures log their own reason and
        // return false.
        switch (CheckFirmwareTag(image)) {
        case FirmwareTag::TooShort:
            log("Video device image verification failed: Image too short.", LogLevel::Error);
            return false;
        case FirmwareTag::Invalid:
            log("Video device image verification failed: Signature invalid.", LogLevel::Error);
            return false;
        case FirmwareTag::Valid:
            break;
        }
        log("Video device image verification succeeded.", LogLevel::Debug);
        return true;
    }

    // Logs at Error, stores the code that DoGetErrorCode returns, and returns false so callers can
    // write return Fail(...).
    bool Fail(const std::string& message, int code)
    {
        log(message, LogLevel::Error);
        report.errorCode = code;
        return false;
    }

    bool Run();

    // The task that owns this Impl; impl_ is destroyed with it, so the reference cannot outlive
    // the task.
    const VideoDeviceUpdateTask& owner;
    const TaskLog log;
    // Used only under the task's device lock.
    std::unique_ptr<uvc::IUvcDevice> device;
    // Shared by DoPerformUpdate, which writes it, and the progress, error and result getters,
    // which read it.
    RunReport report;
};

// Stops at the first failed step with report.errorCode set, leaving progress at the last phase
// reached. DoPerformUpdate then overwrites progress with 100 whatever the outcome.
bool VideoDeviceUpdateTask::Impl::Run()
{
    if (!device)
        return Fail("Unable to update video device: Device is unavailable.", kErrorVideoDeviceNotAvailable);
    IImageProvider* provider = owner.GetImageProvider();
    if (!provider)
        return Fail("Unable to obtain firmware image.", kErrorImageNotAvailable);
    // Sent from the provider's own bytes: a large image is held once.
    const auto image = provider->ShareContents();
    // A null share and an empty image both map to kErrorImageReadFail but log different messages.
    if (!image)
        return Fail("Unable to copy firmware image data.", kErrorImageReadFail);
    if (image->empty())
        return Fail("Unable to read firmware image data.", kErrorImageReadFail);
    // The image record was checked when it was read, but the provider may
    // hold another image by now: nothing goes to the camera unchecked.
    if (!VerifyImage(*image)) {
        // VerifyImage has already logged the reason, so only the code is set here and there is no
        // second Error line.
        report.errorCode = kErrorImageReadFail;
        return false;
    }
    log("Video device firmware image is " + std::to_string(image->size()) + " bytes.", LogLevel::Debug);
    report.progress = kImageReadProgress;

    // Nothing reaches the camera. Progress starts at 1 and climbs by 20 each second (21, 41, 61,
    // 81, then capped at 100) and stays at 100 for the last five seconds, about ten seconds in
    // all.
    if (owner.DryRunModeEnabled()) {
        for (int step = 0; step < 10; ++step) {
            platform::SleepFor(std::chrono::seconds(1));
            report.progress = std::min(report.progress + 20, 100);
        }
        return true;
    }

    if (!AitInitiateUpdate(device.get(), log))
        return Fail("Unable to update video device: Initiation failed.", kErrorVideoDeviceInitFail);
    report.progress = kInitiatedProgress;

    // ActionProgress fills report.progress across kSendSpan, starting from its current value of 2.
    const bool sent =
        AitSendImage(device.get(), *image, ActionProgress(&report.progress, kSendSpan, report.progress), log);
    // Set before the result is checked, so a failed send also leaves progress at 57.
    report.progress = kSentProgress;
    if (!sent)
        return Fail("Unable to update video device: Failed to send image data.", kErrorVideoDeviceSendDataFail);

    const bool finalized =
        AitFinalizeUpdate(device.get(), ActionProgress(&report.progress, kFinalizeSpan, kSentProgress), log);
    report.progress = kFinalizedProgress;
    if (!finalized)
        return Fail("Unable to update video device: Finalization failed.", kErrorVideoDeviceFinalizeFail);

    // The reboot's outcome does not change the result: the run counts as a success once
    // finalization has succeeded.
    RebootDevice(device.get(), log);
    return true;
}

// Impl receives *this, so its log calls reach this task's LogMessage.
VideoDeviceUpdateTask::VideoDeviceUpdateTask()
    : UpdateTask("video", "Update video device"), impl_(std::make_unique<Impl>(*this))
{
}

// Defined here, where Impl is complete, so unique_ptr<Impl> can destroy it.
VideoDeviceUpdateTask::~VideoDeviceUpdateTask() = default;

// Checks the provider's current image without keeping it. A missing provider returns false without
// logging anything.
bool VideoDeviceUpdateTask::DoVerifyImage() const
{
    IImageProvider* provider = GetImageProvider();
    if (!provider)
        return false;
    const auto image = provider->ShareContents();
    if (!image) {
        impl_->log("Video device image verification failed: Unable to copy data.", LogLevel::Error);
        return false;
    }
    return impl_->VerifyImage(*image);
}

// present is true on every path; on any failure fail logs the specific reason at Error, adds a
// general Warning, and returns info as it stands.
ImageInfo VideoDeviceUpdateTask::DoGetImageInfo() const
{
    ImageInfo info;
    info.present = true;
    const auto fail = [&](const std::string& message) {
        impl_->log(message, LogLevel::Error);
        impl_->log("Unable to read version information from image.", LogLevel::Warning);
        return info;
    };
    IImageProvider* provider = GetImageProvider();
    if (!provider)
        return fail("Unable to obtain firmware image.");
    const auto image = provider->ShareContents();
    if (!image)
        return fail("Unable to copy firmware image data.");
    if (image->empty())
        return fail("Unable to read firmware image data.");
    switch (ReadFirmwareVersion(*image, info.version)) {
    case FirmwareVersionText::NoMarker:
        return fail("Unable to find version information in firmware image data.");
    case FirmwareVersionText::TooLong:
        return fail("Invalid version information format in firmware image data.");
    case FirmwareVersionText::Unterminated:
        return fail("Invalid version information format in firmware image data: no '>' ends the version text.");
    case FirmwareVersionText::ControlByte:
        return fail("Invalid version information format in firmware image data: the version text holds a control "
                    "byte.");
    case FirmwareVersionText::Found:
        break;
    }
    return info;
}

// Replaces any device already held. The two tries are made back to back, with no wait between
// them.
bool VideoDeviceUpdateTask::DoOpenDevice() const
{
    const uvc::UvcDeviceFactory factory;
    impl_->device = factory.CreateUvcDevice(kCamera);
    // One more try at once: a camera that is still enumerating can miss the first.
    if (!impl_->device)
        impl_->device = factory.CreateUvcDevice(kCamera);
    if (!impl_->device) {
        impl_->log("Unable to open video device.", LogLevel::Warning);
        return false;
    }
    impl_->log("Successfully opened video device.", LogLevel::Info);
    return true;
}

// refresh is ignored. Reads from the device DoOpenDevice opened; without one, present stays false
// and name and version stay empty.
DeviceInfo VideoDeviceUpdateTask::DoGetDeviceInfo(bool) const
{
    DeviceInfo info;
    if (!impl_->device)
        return info;
    info.present = true;
    info.name = impl_->device->GetFriendlyName();
    std::vector<std::uint8_t> value;
    const util::Result result = impl_->device->GetXuControl(CORVANE_DEVICE_INFO, kFirmwareVersionSelector, value);
    if (!result) {
        impl_->log("Unable to read XU control 'IXU_FIRMWARE_VERSION': " + result.ToString(), LogLevel::Error);
        return info;
    }
    if (value.size() != 4) {
        impl_->log("Invalid data while reading XU control 'IXU_FIRMWARE_VERSION'.", LogLevel::Error);
        return info;
    }
    // The reply holds minor then major, then a little-endian 16-bit build: bytes {3, 2, 0x10,
    // 0x01} give "2.3.272".
    const unsigned major = value[1];
    const unsigned minor = value[0];
    const unsigned build = static_cast<unsigned>(value[2] | value[3] << 8);
    info.version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
    return info;
}

void VideoDeviceUpdateTask::DoCloseDevice() const
{
    impl_->device.reset();
}

bool VideoDeviceUpdateTask::DoDetectMultipleDevices() const
{
    const uvc::UvcDeviceFactory factory;
    // Every attached camera counts once here, so a second camera is already
    // one too many: with two, the firmware and the EEPROM could each go to a
    // different camera.
    return factory.DetectMultipleDevice(kCamera, util::DeviceType::Video, 1) ||
           factory.DetectMultipleDevice(kCamera, util::DeviceType::Uvc, 1);
}

// Progress is reset to 0 before the run and forced to 100 after it, success or not, and then the
// result is stored.
void VideoDeviceUpdateTask::DoPerformUpdate()
{
    impl_->report.progress = 0;
    const bool success = impl_->Run();
    impl_->report.progress = 100;
    impl_->report.SetResult(success);
}

int VideoDeviceUpdateTask::DoGetUpdateProgress() const
{
    return impl_->report.progress;
}

int VideoDeviceUpdateTask::DoGetErrorCode() const
{
    return impl_->report.errorCode;
}

bool VideoDeviceUpdateTask::DoGetUpdateResult(bool& success) const
{
    return impl_->report.GetResult(success);
}

// Only the product id is compared; the vendor id is ignored.
bool VideoDeviceUpdateTask::DoTellIfDeviceIsInteresting(unsigned short, unsigned short productId) const
{
    return productId == product::kCameraProductId;
}

} // namespace corvane::fwupdate::backend
