/*
 * Finds a camera by vendor and product id, reads its device and configuration descriptors over
 * endpoint 0, and keeps what DecodeConfiguration extracts about its VideoControl interface. Both
 * constructors run ProcessDevice, which obtains the control interface object before it reads any
 * descriptor. Once failed_ is set, the id, unit-table, device and request methods return early
 * with a sentinel (255, -1, null, kStatusUnsupported) or a zero unit count. getData and sendData
 * address a unit and selector through ClassRequest, and sendControlRequest opens and closes the
 * control interface around each transfer.
 */
#include "uvc/QVCUVCInterface.h"

#include "platform/usb/DeviceRequest.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/UsbStrings.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

namespace corvane::uvc {

namespace usb = platform::usb;

namespace {

constexpr std::uint8_t kDescriptorOtherSpeedConfiguration = 0x07;
// Index 17, the last byte of a device descriptor, holds the number of configurations.
constexpr std::uint8_t kDeviceDescriptorLength = 18;

usb::DeviceRequest StandardRequest(std::uint16_t value, std::uint16_t length, void* data)
{
    usb::DeviceRequest request;
    request.bmRequestType = usb::kRequestStandardDeviceIn;
    request.bRequest = usb::kRequestGetDescriptor;
    request.wValue = value;
    request.wIndex = 0;
    request.wLength = length;
    request.pData = data;
    return request;
}

} // namespace

// Returns the object even when processing then fails; callers detect that through
// getDeviceInterface returning null.
std::unique_ptr<QVCUVCInterface> QVCUVCInterface::CreateUVCInterface(int vendorId, int productId,
                                                                     std::string& serialNumber,
                                                                     std::string& productName)
{
    const auto services =
        usb::Host()->Match({static_cast<std::uint16_t>(vendorId), static_cast<std::uint16_t>(productId), std::nullopt});
    if (services.empty())
        return nullptr;
    std::unique_ptr<usb::IUsbDevice> device;
    if (services.front()->Open(device) != usb::kUsbSuccess || !device)
        return nullptr;
    const auto strings = usb::ReadDeviceStrings(*device);
    if (strings.serialNumber)
        serialNumber = *strings.serialNumber;
    if (strings.productName)
        productName = *strings.productName;
    return std::unique_ptr<QVCUVCInterface>(new QVCUVCInterface(std::move(device)));
}

QVCUVCInterface::QVCUVCInterface(std::unique_ptr<usb::IUsbDevice> device) : ownedDevice_(std::move(device))
{
    ProcessDevice(ownedDevice_.get());
}

// A null device leaves the object unprocessed but not failed: with no control interface, every
// request fails in sendControlRequest with kStatusUnsupported.
QVCUVCInterface::QVCUVCInterface(usb::IUsbDevice* device)
{
    if (device)
        ProcessDevice(device);
}

QVCUVCInterface::~QVCUVCInterface() = default;

usb::IUsbDevice* QVCUVCInterface::getDeviceInterface() const
{
    return failed_ ? nullptr : device_;
}

void QVCUVCInterface::ProcessDevice(usb::IUsbDevice* device)
{
    if (failed_)
        return;
    descriptors_ = VideoControlDescriptors{};
    controlInterface_.reset();

    const auto& properties = device->Properties();
    vendorId_ = properties.vendorId;
    productId_ = properties.productId;
    releaseNumber_ = properties.releaseNumber;

    // If the device has no VideoControl interface, or that interface cannot be created, failed_ is
    // set here and no descriptor is read.
    controlInterface_ = getControlInferfaceWithDeviceInterface(device);
    device_ = device;
    if (failed_)
        return;

    std::uint8_t deviceDescriptor[kDeviceDescriptorLength] = {};
    auto request = StandardRequest(usb::kDescriptorDevice << 8, kDeviceDescriptorLength, deviceDescriptor);
    // A failed or short read returns without setting failed_, so descriptors_ stays as just
    // cleared and the processing unit and camera terminal ids read as 0.
    if (device->DeviceRequest(request) != usb::kUsbSuccess || request.wLenDone < kDeviceDescriptorLength)
        return;
    const int configurations = deviceDescriptor[17];
    for (int i = 0; i < configurations; ++i) {
        std::uint8_t header[10] = {};
        // A 4-byte read already covers the total length in bytes 2-3. The 10-byte read is tried
        // only if that read fails or returns fewer than 4 bytes, and a configuration whose header
        // cannot be read is skipped.
        if (ReadConfigurationHeader(device, i, 4, header) || ReadConfigurationHeader(device, i, 10, header))
            DecodeConfigBytes(header, device, i, false);
    }
}

bool QVCUVCInterface::ReadConfigurationHeader(usb::IUsbDevice* device, int index, std::uint16_t length,
                                              std::uint8_t (&header)[10])
{
    auto request =
        StandardRequest(static_cast<std::uint16_t>(usb::kDescriptorConfiguration << 8 | index), length, header);
    return device->DeviceRequest(request) == usb::kUsbSuccess && request.wLenDone >= 4;
}

std::unique_ptr<usb::IUsbInterface> QVCUVCInterface::getControlInferfaceWithDeviceInterface(usb::IUsbDevice* device)
{
    if (failed_)
        return nullptr;
    const auto numbers = device->FindInterfaces(usb::kClassVideo, usb::kSubclassVideoControl);
    if (numbers.empty()) {
        failed_ = true;
        return nullptr;
    }
    std::unique_ptr<usb::IUsbInterface> interface;
    const usb::UsbStatus status = device->CreateInterface(numbers.front(), interface);
    if (status != usb::kUsbSuccess || !interface) {
        failed_ = true;
        std::printf("\nQVCUVCInterface Error: Unable to create a plugInInterface (%08x)\n", status);
        std::fflush(stdout);
        return nullptr;
    }
    return interface;
}

void QVCUVCInterface::DecodeConfigBytes(const std::uint8_t* header, usb::IUsbDevice* device, int index, bool otherSpeed)
{
    // Little-endian in bytes 2-3: 0x3A and 0x01 give 314.
    const std::uint16_t totalLength = static_cast<std::uint16_t>(header[2] | header[3] << 8);
    if (failed_ || totalLength == 0)
        return;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(totalLength) + 1);
    const std::uint8_t type = otherSpeed ? kDescriptorOtherSpeedConfiguration : usb::kDescriptorConfiguration;
    auto request = StandardRequest(static_cast<std::uint16_t>(type << 8 | index), totalLength, buffer.data());
    // Only a status that is negative as a 32-bit integer stops here. Any other status goes on to
    // decode whatever count wLenDone reports, clamped to the length asked for.
    if (static_cast<std::int32_t>(device->DeviceRequest(request)) < 0)
        return;

    const std::size_t read = std::min<std::size_t>(request.wLenDone, totalLength);
    DecodeConfiguration(std::span<const std::uint8_t>(buffer.data(), read), descriptors_);
}

std::uint32_t QVCUVCInterface::getData(int request, void* data, int length, int selector, int unitId)
{
    return ClassRequest(usb::kRequestClassInterfaceIn, request, data, length, selector, unitId);
}

std::uint32_t QVCUVCInterface::sendData(int request, void* data, int length, int selector, int unitId)
{
    return ClassRequest(usb::kRequestClassInterfaceOut, request, data, length, selector, unitId);
}

// The selector goes in the high byte of wValue, and the unit id goes above the interface number in
// wIndex: selector 3, unit 6 and interface 0 give wValue 0x0300 and wIndex 0x0600.
std::uint32_t QVCUVCInterface::ClassRequest(std::uint8_t requestType, int request, void* data, int length, int selector,
                                            int unitId)
{
    if (failed_)
        return kStatusUnsupported;
    // -1 is GetUnitIDFromGUID's answer for an unknown GUID, so such a lookup fails here without a
    // transfer.
    if (unitId == -1)
        return kStatusUnknownUnit;
    usb::DeviceRequest setup;
    setup.bmRequestType = requestType;
    setup.bRequest = static_cast<std::uint8_t>(request);
    setup.wValue = static_cast<std::uint16_t>(selector << 8);
    setup.wIndex = static_cast<std::uint16_t>(unitId << 8 | descriptors_.controlInterfaceNumber);
    setup.wLength = static_cast<std::uint16_t>(length);
    setup.pData = data;
    return sendControlRequest(controlInterface_.get(), setup);
}

// Returns 0 on success, the USB layer's status when the transfer fails, and kStatusUnsupported
// when failed or given no interface; Close runs either way.
std::uint32_t QVCUVCInterface::sendControlRequest(usb::IUsbInterface* controlInterface, usb::DeviceRequest request)
{
    if (failed_)
        return kStatusUnsupported;
    if (!controlInterface) {
        std::printf("\nR264UradavEvudera Error: No interface Found\n");
        std::fflush(stdout);
        return kStatusUnsupported;
    }
    controlInterface->Open();
    const usb::UsbStatus status = controlInterface->ControlRequest(request);
    controlInterface->Close();
    if (status != usb::kUsbSuccess) {
        std::printf("\nR264UradavEvudera Error: ControlRequest Failed with Error=%d\n",
                    static_cast<std::int32_t>(status));
        std::fflush(stdout);
        return status;
    }
    return 0;
}

// Compares at most 40 characters, ignoring case, with each recorded unit in table order, and
// returns the first match's id.
int QVCUVCInterface::GetUnitIDFromGUID(const char* guidText) const
{
    if (!guidText || failed_)
        return -1;
    for (int i = 0; i < descriptors_.extensionUnits.count; ++i) {
        if (strncasecmp(guidText, descriptors_.extensionUnits.guidTexts[static_cast<std::size_t>(i)].data(), 40) == 0)
            return descriptors_.extensionUnits.unitIds[static_cast<std::size_t>(i)];
    }
    return -1;
}

ExtensionUnitInfo QVCUVCInterface::getExtensionUnitInfo() const
{
    // A failed object reports zero units, though the copied tables keep whatever was decoded.
    ExtensionUnitInfo info = descriptors_.extensionUnits;
    if (failed_)
        info.count = 0;
    return info;
}

int QVCUVCInterface::GetProcessingUnitID() const
{
    return failed_ ? 255 : descriptors_.processingUnit.unitId;
}

int QVCUVCInterface::GetCameraTerminalUnitID() const
{
    return failed_ ? 255 : descriptors_.cameraTerminal.terminalId;
}

// Packed without checking failed_: unit 5, control size 2 and controls 0x177F give 0x05020000177F.
std::uint64_t QVCUVCInterface::getProcessingUnitControls() const
{
    return static_cast<std::uint64_t>(descriptors_.processingUnit.unitId) << 40 |
           static_cast<std::uint64_t>(descriptors_.processingUnit.controlSize) << 32 |
           descriptors_.processingUnit.controls;
}

std::uint64_t QVCUVCInterface::getCameraTerminalControls() const
{
    // controlSize is 32 bits wide in this struct, so it is masked to 8 bits before going into bits
    // 32-39.
    return static_cast<std::uint64_t>(descriptors_.cameraTerminal.terminalId) << 40 |
           static_cast<std::uint64_t>(descriptors_.cameraTerminal.controlSize & 0xFF) << 32 |
           descriptors_.cameraTerminal.controls;
}

} // namespace corvane::uvc
