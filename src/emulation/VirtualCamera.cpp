/*
 * Simulates one camera answering USB control transfers. It answers standard descriptor requests
 * and a fixed table of video-class controls. These controls read the firmware and EEPROM versions,
 * read and write EEPROM bytes one address at a time, and take a firmware image in pieces followed
 * by a finalize and a reboot. Each public method takes mutex_, and most call Update first, which
 * boots a camera whose reappear time has passed, so a reboot completes when someone next looks.
 * Each boot takes a new connection number that callers must pass back with every transfer, so
 * requests for an earlier boot get Gone. Lasting changes raise Revision, which the host compares
 * before saving State. Fault settings copied from the profile can make chosen requests stall,
 * unplug the camera, lose writes or spoil a finalize.
 */
#include "emulation/VirtualCamera.h"

#include "emulation/CameraDescriptors.h"
#include "platform/usb/DeviceRequest.h"
#include "product/CameraImages.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace corvane::emulation {

namespace usb = platform::usb;

namespace {

// Fields of the standard USB bmRequestType: bits 5–6 give the request type and bits 0–4 the
// recipient.
constexpr std::uint8_t kTypeMask = 0x60;
constexpr std::uint8_t kTypeStandard = 0x00;
constexpr std::uint8_t kTypeClass = 0x20;
constexpr std::uint8_t kRecipientMask = 0x1F;
constexpr std::uint8_t kRecipientInterface = 0x01;

// GET_INFO capability bits: a control answers GET_CUR only with kInfoGet and SET_CUR only with
// kInfoSet.
constexpr std::uint8_t kInfoGet = 0x01;
constexpr std::uint8_t kInfoSet = 0x02;

// Firmware transfer statuses (byte 0 of the command result).
constexpr std::uint8_t kStatusOk = 0x00;
constexpr std::uint8_t kStatusBusy = 0x01;
constexpr std::uint8_t kStatusRejected = 0x81;
constexpr std::uint8_t kStatusFailed = 0x82;

constexpr std::array<std::uint8_t, 8> kInitiate{0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 8> kFinalize{0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> kReboot{0x01, 0x00, 0x00, 0x00};

constexpr std::size_t kMaxImageSize = product::kFlashBytes;
constexpr std::size_t kMaxVersionText = 32;
using product::kFirmwareTag;
using product::kFirmwareVersionEnd;
using product::kFirmwareVersionMarker;

// length is the exact wLength that GET_CUR or SET_CUR must carry; info is the GET_INFO answer and
// also gates those two requests.
struct Control {
    std::uint16_t length;
    std::uint8_t info;
};

// A unit/selector pair missing from the table gives none, and Class stalls it.
std::optional<Control> FindControl(std::uint8_t unit, std::uint8_t selector)
{
    struct Entry {
        std::uint8_t unit;
        std::uint8_t selector;
        Control control;
    };
    static constexpr std::array<Entry, 8> table{{
        {kDeviceInfoUnitId, 1, {4, kInfoGet}},
        {kDeviceInfoUnitId, 3, {2, kInfoGet}},
        {kAitCustomUnitId, 3, {32, kInfoSet}},
        {kAitCustomUnitId, 4, {8, kInfoGet | kInfoSet}},
        {kAitCustomUnitId, 5, {8, kInfoGet}},
        {kTestDebugUnitId, 3, {2, kInfoGet | kInfoSet}},
        {kTestDebugUnitId, 4, {1, kInfoGet | kInfoSet}},
        {kPeripheralControlUnitId, 17, {4, kInfoGet | kInfoSet}},
    }};
    for (const auto& entry : table) {
        if (entry.unit == unit && entry.selector == selector)
            return entry.control;
    }
    return std::nullopt;
}

CameraReply Stall()
{
    return CameraReply{CameraReply::Kind::Stall, {}};
}

CameraReply Gone()
{
    return CameraReply{CameraReply::Kind::Gone, {}};
}

// Trims a reply to the requested length: a 9-byte request for the configuration descriptor gets
// only its first 9 bytes.
CameraReply Data(std::vector<std::uint8_t> data, std::uint16_t wLength)
{
    if (data.size() > wLength)
        data.resize(wLength);
    return CameraReply{CameraReply::Kind::Data, std::move(data)};
}

// True only for equal length and contents, so a longer command that starts with the same bytes
// does not match.
bool Equals(std::span<const std::uint8_t> data, std::span<const std::uint8_t> expected)
{
    return std::equal(data.begin(), data.end(), expected.begin(), expected.end());
}

} // namespace

VirtualCamera::VirtualCamera(CameraProfile profile)
    : profile_(std::move(profile)), faults_(profile_.faults), firmware_(profile_.firmware), eeprom_(profile_.eeprom)
{
    // Resized to kEepromSize and padded with 0xFF, so every address the controls can select in
    // range exists.
    eeprom_.resize(kEepromSize, 0xFF);
    Boot();
}

void VirtualCamera::Boot()
{
    attached_ = true;
    reappearAt_.reset();
    // Each boot takes a fresh number, so handles holding the previous one stop working.
    connection_ = ++lastConnection_;
    // The EEPROM version is latched at boot, so a rewritten EEPROM reports its new version only
    // after the next boot.
    eepromMinor_ = eeprom_[15];
    eepromMajor_ = eeprom_[16];
    // Without the signature in the first two bytes the camera boots in recovery, which changes its
    // product id and hides its product name.
    recovery_ = !(eeprom_[0] == 0xAA && eeprom_[1] == 0x55);
    receiving_ = false;
    image_.clear();
    pieces_ = 0;
    commandStatus_ = kStatusOk;
    lastCommand_.assign(8, 0);
    finalizeStarted_.reset();
    finalizedImage_.reset();
    eepromAddress_ = 0;
}

void VirtualCamera::Update()
{
    // Reappearance happens here, on the next locked access after the time passes. A camera with no
    // reappear time stays away until Plug.
    if (!attached_ && reappearAt_ && platform::Now() >= *reappearAt_)
        Boot();
}

void VirtualCamera::Disappear(std::optional<platform::IClock::Duration> comeBackAfter)
{
    // A kept finalize becomes the firmware of the next boot. revision_ rises so that Revision does
    // not drop when finalizeStarted_ clears: 3 with a kept finalize reads 7, and afterwards 8.
    if (FinalizeKept()) {
        firmware_ = *finalizedImage_;
        ++revision_;
    }
    finalizeStarted_.reset();
    attached_ = false;
    connection_ = 0;
    reappearAt_.reset();
    // With nullopt the camera stays gone until Plug.
    if (comeBackAfter)
        reappearAt_ = platform::Now() + *comeBackAfter;
}

bool VirtualCamera::Attached()
{
    std::lock_guard lock(mutex_);
    Update();
    return attached_;
}

std::uint64_t VirtualCamera::Connection()
{
    std::lock_guard lock(mutex_);
    Update();
    return connection_;
}

std::uint16_t VirtualCamera::ProductId() const
{
    return recovery_ ? profile_.recoveryProductId : profile_.productId;
}

usb::UsbDeviceProperties VirtualCamera::Properties()
{
    std::lock_guard lock(mutex_);
    Update();
    // Puts the bus in the top byte and each port in the next nibble down: bus 2 with ports {1, 3}
    // gives 0x02130000.
    std::uint32_t location = static_cast<std::uint32_t>(profile_.bus) << 24;
    int shift = 20;
    for (auto port : profile_.ports) {
        location |= static_cast<std::uint32_t>(port & 0x0F) << shift;
        shift -= 4;
    }
    return usb::UsbDeviceProperties{profile_.vendorId, ProductId(), profile_.releaseNumber, location};
}

std::vector<std::uint8_t> VirtualCamera::BuildDeviceDescriptor() const
{
    return emulation::DeviceDescriptor(DeviceDescriptorFields{profile_.vendorId, ProductId(), profile_.releaseNumber,
                                                              !recovery_ && !profile_.productName.empty(),
                                                              !profile_.serialNumber.empty()});
}

std::vector<std::uint8_t> VirtualCamera::DeviceDescriptor()
{
    std::lock_guard lock(mutex_);
    Update();
    return BuildDeviceDescriptor();
}

std::vector<std::uint8_t> VirtualCamera::ConfigurationDescriptor() const
{
    return emulation::ConfigurationDescriptor(profile_.streaming);
}

CameraReply VirtualCamera::Transfer(std::uint64_t connection, const SetupPacket& setup,
                                    std::span<const std::uint8_t> data)
{
    // The latency sleep comes before the mutex, so other calls to this camera are not held up by
    // it.
    if (profile_.latency.count() > 0)
        platform::SleepFor(profile_.latency);
    std::lock_guard lock(mutex_);
    Update();
    // A connection number from before the last unplug or reboot gets Gone, even when the camera is
    // back.
    if (!attached_ || connection != connection_)
        return Gone();
    // Only requests that reach the camera under its current connection are recorded.
    if (keepRequests_)
        requests_.push_back(ReceivedRequest{setup, std::vector<std::uint8_t>(data.begin(), data.end())});
    switch (setup.bmRequestType & kTypeMask) {
    case kTypeStandard:
        return Standard(setup);
    case kTypeClass:
        return Class(setup, data);
    default:
        return Stall();
    }
}

CameraReply VirtualCamera::Standard(const SetupPacket& setup)
{
    if (setup.bmRequestType == usb::kRequestStandardDeviceIn && setup.bRequest == usb::kRequestGetDescriptor) {
        const auto type = static_cast<std::uint8_t>(setup.wValue >> 8);
        const auto index = static_cast<std::uint8_t>(setup.wValue);
        if (type == usb::kDescriptorDevice && index == 0)
            return Data(BuildDeviceDescriptor(), setup.wLength);
        if (type == usb::kDescriptorConfiguration && index == 0)
            return Data(ConfigurationDescriptor(), setup.wLength);
        if (type == usb::kDescriptorString) {
            if (index == 0)
                return Data(LanguagesDescriptor(), setup.wLength);
            if (index == kManufacturerStringIndex)
                return Data(StringDescriptor(profile_.manufacturer), setup.wLength);
            // Recovery cameras neither list a product string in the device descriptor nor answer a
            // request for it.
            if (index == kProductStringIndex && !recovery_ && !profile_.productName.empty())
                return Data(StringDescriptor(profile_.productName), setup.wLength);
            if (index == kSerialStringIndex && !profile_.serialNumber.empty())
                return Data(StringDescriptor(profile_.serialNumber), setup.wLength);
        }
        return Stall();
    }
    if (setup.bmRequestType == usb::kRequestStandardDeviceIn && setup.bRequest == usb::kRequestGetStatus)
        return Data({0, 0}, setup.wLength);
    // SET_CONFIGURATION with 0 or 1 and SET_INTERFACE to alternate setting 0 succeed with no data;
    // any other standard request stalls.
    if (setup.bmRequestType == 0x00 && setup.bRequest == usb::kRequestSetConfiguration && setup.wValue <= 1)
        return Data({}, 0);
    if (setup.bmRequestType == 0x01 && setup.bRequest == usb::kRequestSetInterface && setup.wValue == 0)
        return Data({}, 0);
    return Stall();
}

CameraReply VirtualCamera::Class(const SetupPacket& setup, std::span<const std::uint8_t> data)
{
    if ((setup.bmRequestType & kRecipientMask) != kRecipientInterface)
        return Stall();
    // Only interface-recipient class requests are counted. stallAtRequest and unplugAtRequest
    // refer to this count starting at 1, and the faulted request itself is counted.
    ++classRequests_;
    if (faults_.stallAtRequest == classRequests_)
        return Stall();
    if (faults_.unplugAtRequest == classRequests_) {
        Disappear(std::nullopt);
        return Gone();
    }
    // Every control lives on the video control interface and needs 0 in the low byte of wValue.
    if ((setup.wIndex & 0xFF) != kVideoControlInterface || (setup.wValue & 0xFF) != 0)
        return Stall();
    const auto unit = static_cast<std::uint8_t>(setup.wIndex >> 8);
    const auto selector = static_cast<std::uint8_t>(setup.wValue >> 8);
    auto control = FindControl(unit, selector);
    if (!control)
        return Stall();
    // With eepromReadsEmpty, reads of the EEPROM data control have length 0 and must ask for 0
    // bytes; SET_CUR keeps the full length.
    if (faults_.eepromReadsEmpty && unit == kTestDebugUnitId && selector == 4 && setup.bRequest != usb::kVideoSetCur)
        control->length = 0;
    const bool in = (setup.bmRequestType & usb::kRequestDirectionIn) != 0;
    // SET_CUR must be host-to-device and every GET must be device-to-host; a mismatch stalls.
    if (in != (setup.bRequest != usb::kVideoSetCur))
        return Stall();

    switch (setup.bRequest) {
    case usb::kVideoGetLen:
        return Data({static_cast<std::uint8_t>(control->length), static_cast<std::uint8_t>(control->length >> 8)},
                    setup.wLength);
    case usb::kVideoGetInfo:
        return Data({control->info}, setup.wLength);
    case usb::kVideoGetMin:
    case usb::kVideoGetMax:
    case usb::kVideoGetRes:
    case usb::kVideoGetDef:
        if (setup.wLength != control->length)
            return Stall();
        // MIN, MAX, RES and DEF answer zeros of the control's length.
        return Data(std::vector<std::uint8_t>(control->length), setup.wLength);
    case usb::kVideoGetCur:
        if (!(control->info & kInfoGet) || setup.wLength != control->length)
            return Stall();
        return Read(unit, selector);
    case usb::kVideoSetCur:
        // SET_CUR needs the exact length both in wLength and in the data actually given.
        if (!(control->info & kInfoSet) || setup.wLength != control->length || data.size() != control->length)
            return Stall();
        return Write(unit, selector, data);
    default:
        return Stall();
    }
}

CameraReply VirtualCamera::Read(std::uint8_t unit, std::uint8_t selector)
{
    std::vector<std::uint8_t> value;
    if (unit == kDeviceInfoUnitId && selector == 1) {
        value = {firmware_.minor, firmware_.major, static_cast<std::uint8_t>(firmware_.build),
                 static_cast<std::uint8_t>(firmware_.build >> 8)};
    } else if (unit == kDeviceInfoUnitId && selector == 3) {
        value = {eepromMinor_, eepromMajor_};
    } else if (unit == kAitCustomUnitId && selector == 4) {
        value = lastCommand_;
    } else if (unit == kAitCustomUnitId && selector == 5) {
        // After a finalize starts, status reads stall until failingStatusReads has counted down to
        // 0.
        if (finalizeStarted_ && faults_.failingStatusReads > 0) {
            --faults_.failingStatusReads;
            return Stall();
        }
        value.assign(8, 0);
        value[0] = TransferStatus();
    } else if (unit == kTestDebugUnitId && selector == 3) {
        value = {static_cast<std::uint8_t>(eepromAddress_), static_cast<std::uint8_t>(eepromAddress_ >> 8)};
    } else if (unit == kTestDebugUnitId && selector == 4) {
        // erase gives 1 only the first time for an address, so each listed address stalls a single
        // read.
        if (faults_.eepromUnreadableOnce.erase(eepromAddress_))
            return Stall();
        // Under eepromReadsEmpty the value stays empty, matching the length 0 reported.
        if (!faults_.eepromReadsEmpty)
            value = {eeprom_[eepromAddress_]};
    } else {
        // The one other gettable control in the table, on the peripheral control unit, reads as
        // four zeros.
        value.assign(4, 0);
    }
    // No trimming is needed: Class already required wLength to equal the control's length.
    return CameraReply{CameraReply::Kind::Data, std::move(value)};
}

CameraReply VirtualCamera::Write(std::uint8_t unit, std::uint8_t selector, std::span<const std::uint8_t> data)
{
    if (unit == kAitCustomUnitId && selector == 3)
        return Piece(data);
    if (unit == kAitCustomUnitId && selector == 4)
        return Command(data);
    if (unit == kTestDebugUnitId && selector == 3) {
        // Little-endian: data {0x34, 0x12} selects address 0x1234.
        eepromAddress_ = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    } else if (unit == kTestDebugUnitId && selector == 4) {
        // Failing addresses stall. Lost writes report success but leave the byte as it was.
        // Once-lists drop an address after its first use, and only a stored byte raises revision_.
        if (faults_.eepromFailAlways.count(eepromAddress_) || faults_.eepromFailOnce.erase(eepromAddress_))
            return Stall();
        if (faults_.eepromLostAlways.count(eepromAddress_) || faults_.eepromLostOnce.erase(eepromAddress_))
            return CameraReply{CameraReply::Kind::Data, {}};
        eeprom_[eepromAddress_] = data[0];
        ++revision_;
    } else if (unit == kPeripheralControlUnitId && selector == 17 && Equals(data, kReboot)) {
        // The answer leaves before the camera drops off the bus.
        Disappear(faults_.staysGoneAfterReboot ? std::nullopt : std::optional(profile_.rebootDelay));
    }
    // Other accepted writes, such as a peripheral-control value other than kReboot, succeed
    // without effect.
    return CameraReply{CameraReply::Kind::Data, {}};
}

CameraReply VirtualCamera::Command(std::span<const std::uint8_t> data)
{
    // Initiate discards any transfer in progress or finished. Raising revision_ when a kept
    // finalize is dropped keeps Revision from falling back: 7 becomes 8, not 6.
    if (Equals(data, kInitiate)) {
        lastCommand_.assign(data.begin(), data.end());
        if (FinalizeKept())
            ++revision_;
        finalizeStarted_.reset();
        finalizedImage_.reset();
        image_.clear();
        // Room for the largest image at once: its pages are touched only as
        // pieces arrive, and no growing copy leaves freed buffers behind.
        image_.reserve(kMaxImageSize);
        pieces_ = 0;
        // With rejectInitiate the command is still acknowledged, but the status reads
        // kStatusRejected and pieces stall.
        receiving_ = !faults_.rejectInitiate;
        commandStatus_ = faults_.rejectInitiate ? kStatusRejected : kStatusOk;
        return CameraReply{CameraReply::Kind::Data, {}};
    }
    if (Equals(data, kFinalize)) {
        lastCommand_.assign(data.begin(), data.end());
        // A finalize with no transfer in progress shows kStatusFailed through the status control.
        if (!receiving_) {
            commandStatus_ = kStatusFailed;
            return CameraReply{CameraReply::Kind::Data, {}};
        }
        receiving_ = false;
        // The image is judged now, but the outcome shows only once finalizeDuration has passed.
        finalizedImage_ = ValidateImage();
        finalizeStarted_ = platform::Now();
        return CameraReply{CameraReply::Kind::Data, {}};
    }
    return Stall();
}

CameraReply VirtualCamera::Piece(std::span<const std::uint8_t> data)
{
    if (!receiving_)
        return Stall();
    // pieces_ counts from 1 for stallAtPiece and unplugAtPiece, and it also counts pieces that
    // then stall.
    ++pieces_;
    if (faults_.stallAtPiece == pieces_)
        return Stall();
    if (faults_.unplugAtPiece == pieces_) {
        Disappear(std::nullopt);
        return Gone();
    }
    // A piece that would exceed the limit stalls whole; the data received before it is kept.
    if (image_.size() + data.size() > kMaxImageSize)
        return Stall();
    image_.insert(image_.end(), data.begin(), data.end());
    return CameraReply{CameraReply::Kind::Data, {}};
}

std::uint8_t VirtualCamera::TransferStatus() const
{
    // Before a finalize, the status is the last command's: Ok, Rejected or Failed.
    if (!finalizeStarted_)
        return commandStatus_;
    // Busy until finalizeDuration has passed, and forever with NeverDone. After that, Ok requires
    // a valid image and outcome Done.
    if (faults_.finalize == FinalizeOutcome::NeverDone ||
        platform::Now() - *finalizeStarted_ < profile_.finalizeDuration)
        return kStatusBusy;
    return FinalizeDone() ? kStatusOk : kStatusFailed;
}

bool VirtualCamera::FinalizeDone() const
{
    return finalizeStarted_ && finalizedImage_ && faults_.finalize == FinalizeOutcome::Done &&
           platform::Now() - *finalizeStarted_ >= profile_.finalizeDuration;
}

bool VirtualCamera::FinalizeKept() const
{
    // With bootsOldFirmware the finalize still reports Ok, but the image is never kept.
    return FinalizeDone() && !faults_.bootsOldFirmware;
}

std::optional<FirmwareVersion> VirtualCamera::ValidateImage() const
{
    // The image is read as text and must begin with kFirmwareTag.
    const std::string_view image(reinterpret_cast<const char*>(image_.data()), image_.size());
    if (image.substr(0, kFirmwareTag.size()) != kFirmwareTag)
        return std::nullopt;
    const auto marker = image.find(kFirmwareVersionMarker);
    if (marker == std::string_view::npos)
        return std::nullopt;
    auto text = image.substr(marker + kFirmwareVersionMarker.size());
    const char ends[] = {kFirmwareVersionEnd, '\0'};
    // The version runs from just after the first marker to kFirmwareVersionEnd or a NUL byte, or
    // to the image's end. Text longer than kMaxVersionText or a failed parse gives no version,
    // which FinalizeDone counts as failure.
    text = text.substr(0, std::min(text.find_first_of(std::string_view(ends, 2)), text.size()));
    if (text.size() > kMaxVersionText)
        return std::nullopt;
    return FirmwareVersion::Parse(std::string(text));
}

void VirtualCamera::Unplug()
{
    std::lock_guard lock(mutex_);
    Update();
    // This also cancels a pending reappearance, so a rebooting camera stays away.
    if (attached_ || reappearAt_)
        Disappear(std::nullopt);
}

void VirtualCamera::Plug()
{
    std::lock_guard lock(mutex_);
    // No Update here: a camera waiting to reappear boots at once, and Boot clears its reappear
    // time.
    if (!attached_)
        Boot();
}

CameraState VirtualCamera::State()
{
    std::lock_guard lock(mutex_);
    Update();
    // The firmware saved is the one the next boot would run, which is the kept finalized image
    // when there is one.
    return CameraState{FinalizeKept() ? *finalizedImage_ : firmware_, eeprom_};
}

void VirtualCamera::Restore(const CameraState& state)
{
    std::lock_guard lock(mutex_);
    firmware_ = state.firmware;
    eeprom_ = state.eeprom;
    // Padded the same way as in the constructor. Boot then issues a new connection, so handles
    // from before the restore stop working.
    eeprom_.resize(kEepromSize, 0xFF);
    ++revision_;
    Boot();
}

std::uint64_t VirtualCamera::Revision()
{
    std::lock_guard lock(mutex_);
    Update();
    // A finished finalize changes the firmware of the next boot by itself.
    return revision_ * 2 + (FinalizeKept() ? 1 : 0);
}

FirmwareVersion VirtualCamera::RunningFirmware()
{
    std::lock_guard lock(mutex_);
    Update();
    return firmware_;
}

std::vector<std::uint8_t> VirtualCamera::Eeprom()
{
    std::lock_guard lock(mutex_);
    // Read without Update, so a pending reappearance is not applied.
    return eeprom_;
}

std::vector<ReceivedRequest> VirtualCamera::Requests()
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void VirtualCamera::ClearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void VirtualCamera::KeepRequests(bool keep)
{
    std::lock_guard lock(mutex_);
    keepRequests_ = keep;
    if (!keep)
        requests_ = {};
}

} // namespace corvane::emulation
