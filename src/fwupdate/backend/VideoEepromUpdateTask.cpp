/*
 * Rewrites the camera's configuration EEPROM from an S-record image, and reads or sets the brand
 * byte stored in it. Impl holds the parsed S19Image, the device guarded by deviceMutex, the chosen
 * brand, the RunReport, and the last commit's write counts guarded by countsMutex. DoVerifyImage
 * and DoGetImageInfo parse the provider's image again on each call, and Run writes whatever was
 * parsed last after checking its signature bytes. It writes through CommitEepromImage and then
 * reboots the camera even when bytes failed. Opening falls back to the recovery product id, and
 * for such a camera Run skips reading the EEPROM first.
 */
#include "fwupdate/backend/VideoEepromUpdateTask.h"

#include "fwupdate/ErrorCodes.h"
#include "fwupdate/backend/CameraReboot.h"
#include "fwupdate/backend/EepromAccess.h"
#include "fwupdate/backend/EepromCommit.h"
#include "fwupdate/backend/ExtensionUnits.h"
#include "fwupdate/backend/RunReport.h"
#include "fwupdate/backend/S19Image.h"
#include "platform/clock/Clock.h"
#include "product/CameraImages.h"
#include "product/UsbIds.h"
#include "uvc/UvcDeviceFactory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::backend {

using util::LogLevel;

namespace {

// Selector passed with CORVANE_DEVICE_INFO to read the EEPROM version; ReadVersion accepts only a
// two-byte reply.
constexpr std::uint8_t kEepromVersionSelector = 3;
const util::UsbId kCamera{product::kCorvaVendorId, product::kCameraProductId};
// The id a camera with a broken EEPROM enumerates under; OpenDevice tries it last, and Run and
// DoGetDeviceInfo compare against it.
const util::UsbId kRecoveryCamera{product::kCorvaVendorId, product::kCameraRecoveryProductId};

// EEPROM addresses of the signature and the image version.
constexpr std::uint16_t kSignatureAddress = product::kEepromSignatureAddress;
// The signature split high byte first: the high byte is expected at kSignatureAddress and the low
// byte at the address after it.
constexpr std::uint8_t kSignature[] = {product::kEepromSignature >> 8, product::kEepromSignature & 0xFF};
constexpr std::uint16_t kVersionMinorAddress = product::kEepromMinorAddress;
constexpr std::uint16_t kVersionMajorAddress = product::kEepromMajorAddress;

// The commit advances progress up to this value; there is no other fixed point until
// DoPerformUpdate sets 100.
constexpr std::int32_t kSendSpan = 90;

} // namespace

// Shared state of the task; the const hooks change the device, image and report through impl_.
struct VideoEepromUpdateTask::Impl {
    explicit Impl(const VideoEepromUpdateTask& task)
        : owner(task), log([this](const std::string& message, LogLevel level) { owner.LogMessage(message, level); })
    {
    }

    bool ParseImage();
    bool CheckSignature() const;
    bool OpenDevice();
    // Callers hold deviceMutex, as with OpenDevice.
    void CloseDevice() { device.reset(); }
    bool ReadVersion(std::string& version) const;
    bool Run();

    bool Fail(const std::string& message, int code)
    {
        log(message, LogLevel::Error);
        report.errorCode = code;
        return false;
    }

    // The owning task; impl_ is destroyed with it.
    const VideoEepromUpdateTask& owner;
    const TaskLog log;
    // The brand operations come from the front end's thread, outside the
    // task's device lock; this keeps them apart from everything else that
    // uses the device.
    std::mutex deviceMutex;
    // Every Do* hook that touches it locks deviceMutex, and so do the brand operations, which also
    // open and close it themselves.
    std::unique_ptr<uvc::IUvcDevice> device;
    // Parsed and used under the task's image lock.
    S19Image image;
    // True for the regional brand.
    std::atomic<bool> regionalBrand{false};
    // Written by DoPerformUpdate and Run, read by the progress, error and result getters.
    RunReport report;
    // Written by the update worker, read by the front end.
    mutable std::mutex countsMutex;
    // Empty until a non-dry run reaches the commit, and cleared at the start of each
    // DoPerformUpdate.
    std::optional<WriteCounts> counts;
};

// Clears the previous image first, so a missing provider or empty contents leave nothing parsed,
// and Run then refuses to write. The contents are copied out of the provider here.
bool VideoEepromUpdateTask::Impl::ParseImage()
{
    image.Clear();
    IImageProvider* provider = owner.GetImageProvider();
    if (!provider) {
        log("Unable to obtain firmware image.", LogLevel::Error);
        return false;
    }
    const std::vector<unsigned char> contents = provider->GetContents();
    if (contents.empty()) {
        log("Unable to read firmware image data.", LogLevel::Error);
        return false;
    }
    // A parse failure is not logged here; DoVerifyImage and DoGetImageInfo log it.
    if (!image.Parse(contents))
        return false;
    // Refused before any byte goes out: a wrapped record would overwrite
    // the signature and leave the camera in recovery.
    if (const auto problem = image.LayoutProblem()) {
        log("Video EEPROM image cannot be written: " + *problem + ".", LogLevel::Error);
        // Cleared so that Run's Parsed() check refuses this image.
        image.Clear();
        return false;
    }
    return true;
}

// Needs a parsed image. If either signature address holds no byte in the image, that counts as an
// unreadable signature and fails.
bool VideoEepromUpdateTask::Impl::CheckSignature() const
{
    const auto first = image.ReadImageByte(kSignatureAddress);
    const auto second = image.ReadImageByte(kSignatureAddress + 1);
    if (!first || !second) {
        log("Video EEPROM image verification failed: Unable to read signature.", LogLevel::Error);
        return false;
    }
    if (*first != kSignature[0] || *second != kSignature[1]) {
        log("Video EEPROM image verification failed: Invalid signature.", LogLevel::Error);
        return false;
    }
    log("Video EEPROM image verification succeeded.", LogLevel::Debug);
    return true;
}

// Tries the normal id twice and then the recovery id once. Whatever it finds replaces the device
// already held.
bool VideoEepromUpdateTask::Impl::OpenDevice()
{
    const uvc::UvcDeviceFactory factory;
    device = factory.CreateUvcDevice(kCamera);
    if (!device)
        device = factory.CreateUvcDevice(kCamera);
    if (!device) {
        device = factory.CreateUvcDevice(kRecoveryCamera);
        if (device)
            log("Detected video device with invalid EEPROM. You may try to update the video EEPROM to recover.",
                LogLevel::Warning);
    }
    if (!device) {
        log("Unable to open video device.", LogLevel::Warning);
        return false;
    }
    log("Successfully opened video device.", LogLevel::Info);
    return true;
}

// Needs an open device. The reply is minor then major: {7, 1} gives "1.7".
bool VideoEepromUpdateTask::Impl::ReadVersion(std::string& version) const
{
    std::vector<std::uint8_t> value;
    const util::Result result = device->GetXuControl(CORVANE_DEVICE_INFO, kEepromVersionSelector, value);
    if (!result) {
        log("Unable to read XU control 'IXU_EEPROM_VERSION': " + result.ToString(), LogLevel::Error);
        return false;
    }
    if (value.size() != 2) {
        log("Invalid data while reading XU control 'IXU_EEPROM_VERSION'.", LogLevel::Error);
        return false;
    }
    version = std::to_string(value[1]) + "." + std::to_string(value[0]);
    return true;
}

// Refuses to write without a device, or with an image that is unparsed or has the wrong signature.
// Otherwise it commits, logs every failure, reboots, and returns true only if every byte, the
// brand byte included, was written.
bool VideoEepromUpdateTask::Impl::Run()
{
    if (!device)
        return Fail("Unable to update video EEPROM: Device is unavailable.", kErrorVideoEepromDeviceNotAvailable);
    // An image without the signature would leave the camera in recovery.
    if (!image.Parsed() || !CheckSignature())
        return Fail("Unable to update video EEPROM: Image data is invalid.", kErrorVideoEepromDeviceInvalidData);
    // The byte count the image holds, used in the log and in the failure message.
    const std::size_t total = image.CountImageBytes();
    log("Video device EEPROM image is " + std::to_string(total) + " bytes.", LogLevel::Debug);

    // Nothing reaches the camera. Progress starts at 0 and climbs by 20 each second to 100 after
    // five steps, then stays there for the last five seconds.
    if (owner.DryRunModeEnabled()) {
        for (int step = 0; step < 10; ++step) {
            platform::SleepFor(std::chrono::seconds(1));
            report.progress = std::min(report.progress + 20, 100);
        }
        return true;
    }

    // A camera in recovery holds nothing worth keeping.
    const bool readFirst = device->GetUsbId() != kRecoveryCamera;
    // The brand written comes from regionalBrand, which the last DoDetectIsVelmora or
    // DoSetVelmoraInfo set, and is otherwise the maker brand. The commit gets report.progress and
    // kSendSpan for its progress.
    const EepromCommitOutcome outcome = CommitEepromImage(*device, image, regionalBrand ? kRegionalBrand : kMakerBrand,
                                                          readFirst, report.progress, kSendSpan, log);
    {
        std::lock_guard lock(countsMutex);
        // Stored whatever the outcome, so GetWriteCounts also describes a partly failed write.
        counts = outcome.counts;
    }
    // Set after the commit, so a run that stopped short still shows 90 before the final 100.
    report.progress = kSendSpan;
    // The camera is rebooted all the same: it runs whatever it holds now.
    if (outcome.failedBytes > 0) {
        // Fail's return value is ignored so the run goes on to the reboot: for example "Failed to
        // write 3 of 512 bytes." sets kErrorVideoEepromDeviceSendDataFail.
        Fail("Unable to update video EEPROM: Failed to write " + std::to_string(outcome.failedBytes) + " of " +
                 std::to_string(total) + " bytes.",
             kErrorVideoEepromDeviceSendDataFail);
    }
    // A camera whose brand byte is lost shows the wrong brand from then on.
    if (outcome.brandFailed) {
        // Logged even when byte failures were already logged; both set the same error code.
        Fail("Unable to update video EEPROM: Failed to write the brand byte at address 0x" + HexAddress(kBrandAddress) +
                 ".",
             kErrorVideoEepromDeviceSendDataFail);
    }
    RebootDevice(device.get(), log);
    // True only when no image byte failed and the brand byte was written.
    return outcome.failedBytes == 0 && !outcome.brandFailed;
}

VideoEepromUpdateTask::VideoEepromUpdateTask()
    : UpdateTask("eeprom", "Update video EEPROM"), impl_(std::make_unique<Impl>(*this))
{
}

VideoEepromUpdateTask::~VideoEepromUpdateTask() = default;

// Parsing here also replaces the image that the next Run writes.
bool VideoEepromUpdateTask::DoVerifyImage() const
{
    if (!GetImageProvider())
        return false;
    if (!impl_->ParseImage()) {
        impl_->log("Video EEPROM image verification failed: Unable to parse image.", LogLevel::Error);
        return false;
    }
    return impl_->CheckSignature();
}

// Parses the image again, which also replaces what Run writes. The version is built from two image
// bytes: 2 at the major address and 5 at the minor address give "2.5".
ImageInfo VideoEepromUpdateTask::DoGetImageInfo() const
{
    ImageInfo info;
    info.present = true;
    if (!impl_->ParseImage()) {
        impl_->log("Unable to parse EEPROM image.", LogLevel::Error);
        return info;
    }
    const auto major = impl_->image.ReadImageByte(kVersionMajorAddress);
    const auto minor = impl_->image.ReadImageByte(kVersionMinorAddress);
    if (!major || !minor) {
        impl_->log("Unable to read version information from image.", LogLevel::Warning);
        return info;
    }
    info.version = std::to_string(*major) + "." + std::to_string(*minor);
    return info;
}

bool VideoEepromUpdateTask::DoOpenDevice() const
{
    std::lock_guard lock(impl_->deviceMutex);
    return impl_->OpenDevice();
}

// refresh is ignored. A recovery-id camera is flagged, and it gets a fallback name when it reports
// none.
DeviceInfo VideoEepromUpdateTask::DoGetDeviceInfo(bool) const
{
    std::lock_guard lock(impl_->deviceMutex);
    DeviceInfo info;
    if (!impl_->device)
        return info;
    info.present = true;
    info.name = impl_->device->GetFriendlyName();
    info.recoveryMode = impl_->device->GetUsbId() == kRecoveryCamera;
    if (info.recoveryMode && info.name.empty())
        info.name = "Corrupted device";
    // Read twice in a row; the second reading is the one shown.
    std::string version;
    // If either read fails, version stays empty; the first successful reading is overwritten by
    // the second.
    if (impl_->ReadVersion(version) && impl_->ReadVersion(version))
        info.version = version;
    return info;
}

void VideoEepromUpdateTask::DoCloseDevice() const
{
    std::lock_guard lock(impl_->deviceMutex);
    impl_->CloseDevice();
}

// This task never reports several cameras itself.
bool VideoEepromUpdateTask::DoDetectMultipleDevices() const
{
    return false;
}

// Holds deviceMutex for the whole run, so the brand operations wait until it ends. countsMutex is
// always taken inside deviceMutex, here and in Run.
void VideoEepromUpdateTask::DoPerformUpdate()
{
    std::lock_guard lock(impl_->deviceMutex);
    impl_->report.progress = 0;
    {
        std::lock_guard counts(impl_->countsMutex);
        impl_->counts.reset();
    }
    const bool success = impl_->Run();
    impl_->report.progress = 100;
    impl_->report.SetResult(success);
}

// Returns a copy under countsMutex, so the front end may call it while a run is writing.
std::optional<WriteCounts> VideoEepromUpdateTask::GetWriteCounts() const
{
    std::lock_guard lock(impl_->countsMutex);
    return impl_->counts;
}

int VideoEepromUpdateTask::DoGetUpdateProgress() const
{
    return impl_->report.progress;
}

int VideoEepromUpdateTask::DoGetErrorCode() const
{
    return impl_->report.errorCode;
}

bool VideoEepromUpdateTask::DoGetUpdateResult(bool& success) const
{
    return impl_->report.GetResult(success);
}

// Both ids must match the normal camera, so the recovery id is not counted.
bool VideoEepromUpdateTask::DoTellIfDeviceIsInteresting(unsigned short vendorId, unsigned short productId) const
{
    return vendorId == kCamera.vendorId && productId == kCamera.productId;
}

// Opens its own device and closes it afterwards, which also drops any device DoOpenDevice opened.
// Returns true only for a non-zero brand byte; a zero byte or a failed read leaves isVelmora false
// and regionalBrand unchanged.
bool VideoEepromUpdateTask::DoDetectIsVelmora(bool& isVelmora)
{
    isVelmora = false;
    std::lock_guard lock(impl_->deviceMutex);
    if (!impl_->OpenDevice())
        return false;
    bool detected = false;
    if (const auto brand = ReadEepromByte(*impl_->device, kBrandAddress, impl_->log)) {
        if (*brand == 0) {
            impl_->log("Unable to find device brand in EEPROM. Assume Corvane!", LogLevel::Info);
        } else {
            isVelmora = *brand == kRegionalBrand;
            impl_->regionalBrand = isVelmora;
            detected = true;
        }
    }
    impl_->CloseDevice();
    return detected;
}

// regionalBrand is set before the write and stays set even if the write fails, so the next Run
// writes the chosen brand. Like detection, this closes the device afterwards.
bool VideoEepromUpdateTask::DoSetVelmoraInfo(bool isVelmora)
{
    std::lock_guard lock(impl_->deviceMutex);
    if (!impl_->OpenDevice())
        return false;
    impl_->regionalBrand = isVelmora;
    const bool written =
        WriteEepromByte(*impl_->device, kBrandAddress, isVelmora ? kRegionalBrand : kMakerBrand, impl_->log);
    impl_->CloseDevice();
    return written;
}

} // namespace corvane::fwupdate::backend
