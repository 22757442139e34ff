#include "uvc/QVCUVCInterface.h"

#include "platform/usb/UsbHost.h"
#include "platform/usb/UsbStrings.h"
#include "util/guid.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane::uvc {

namespace usb = platform::usb;

namespace {

constexpr std::uint8_t kClassSpecificInterface = 0x24;
constexpr std::uint8_t kSubtypeInputTerminal = 0x02;
constexpr std::uint8_t kSubtypeProcessingUnit = 0x05;
constexpr std::uint8_t kSubtypeExtensionUnit = 0x06;
constexpr std::uint8_t kDescriptorOtherSpeedConfiguration = 0x07;
constexpr std::uint8_t kDeviceDescriptorLength = 18;

// Descriptor types that never belong to the video function's class data:
// interface, endpoint, device qualifier, interface association, HID, hub.
bool IsIgnoredType(std::uint8_t type)
{
    switch (type) {
    case 4:
    case 5:
    case 6:
    case 11:
    case 33:
    case 41:
        return true;
    default:
        return false;
    }
}

std::uint32_t Little32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

unsigned Little16(const std::uint8_t* p)
{
    return static_cast<unsigned>(p[0] | p[1] << 8);
}

unsigned Big16(const std::uint8_t* p)
{
    return static_cast<unsigned>(p[0] << 8 | p[1]);
}

unsigned long long Big48(const std::uint8_t* p)
{
    unsigned long long value = 0;
    for (int i = 0; i < 6; ++i)
        value = value << 8 | p[i];
    return value;
}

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

std::unique_ptr<QVCUVCInterface> QVCUVCInterface::CreateUVCInterface(int vendorId, int productId,
                                                                     std::string& serialNumber,
                                                                     std::string& productName)
{
    const auto services = usb::Host()->Match(
        {static_cast<std::uint16_t>(vendorId), static_cast<std::uint16_t>(productId), std::nullopt});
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
    extensionUnits_ = ExtensionUnitInfo{};
    controlInterface_.reset();
    controlInterfaceFound_ = false;
    controlInterfaceNumber_ = 0;

    const auto& properties = device->Properties();
    vendorId_ = properties.vendorId;
    productId_ = properties.productId;
    releaseNumber_ = properties.releaseNumber;

    controlInterface_ = getControlInferfaceWithDeviceInterface(device);
    processingUnit_ = ProcessingUnit{};
    cameraTerminal_ = CameraTerminal{};
    device_ = device;
    if (failed_)
        return;

    std::uint8_t deviceDescriptor[kDeviceDescriptorLength] = {};
    auto request = StandardRequest(usb::kDescriptorDevice << 8, kDeviceDescriptorLength, deviceDescriptor);
    if (device->DeviceRequest(request) != usb::kUsbSuccess || request.wLenDone < kDeviceDescriptorLength)
        return;
    const int configurations = deviceDescriptor[17];
    for (int i = 0; i < configurations; ++i) {
        std::uint8_t header[10] = {};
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

void QVCUVCInterface::DecodeConfigBytes(const std::uint8_t* header, usb::IUsbDevice* device, int index,
                                        bool otherSpeed)
{
    const std::uint16_t totalLength = static_cast<std::uint16_t>(Little16(header + 2));
    if (failed_ || totalLength == 0)
        return;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(totalLength) + 1);
    const std::uint8_t type = otherSpeed ? kDescriptorOtherSpeedConfiguration : usb::kDescriptorConfiguration;
    auto request = StandardRequest(static_cast<std::uint16_t>(type << 8 | index), totalLength, buffer.data());
    if (static_cast<std::int32_t>(device->DeviceRequest(request)) < 0)
        return;

    // The walk stays within the bytes actually read, and within the total
    // length those bytes announce; a zero or overlong length ends it.
    const std::size_t read = std::min<std::size_t>(request.wLenDone, totalLength);
    if (read < 4)
        return;
    const std::size_t end = std::min<std::size_t>(Little16(buffer.data() + 2), read);
    std::uint8_t interfaceNumber = 0;
    std::uint8_t interfaceClass = 0;
    std::uint8_t subclass = 0;
    std::size_t at = buffer[0];
    while (at + 2 <= end) {
        const std::uint8_t* descriptor = buffer.data() + at;
        const std::size_t length = descriptor[0];
        if (length < 2 || at + length > end)
            break;
        if (descriptor[1] == usb::kDescriptorInterface && length >= 7) {
            interfaceNumber = descriptor[2];
            interfaceClass = descriptor[5];
            subclass = descriptor[6];
        }
        DecodeInterfaceDescriptor(descriptor, length, interfaceClass, subclass, interfaceNumber);
        at += length;
    }
}

void QVCUVCInterface::DecodeInterfaceDescriptor(const std::uint8_t* descriptor, std::size_t length,
                                                std::uint8_t interfaceClass, std::uint8_t subclass,
                                                std::uint8_t interfaceNumber)
{
    if (failed_ || IsIgnoredType(descriptor[1]) || interfaceClass != usb::kClassVideo)
        return;
    if (!controlInterfaceFound_) {
        controlInterfaceFound_ = true;
        controlInterfaceNumber_ = interfaceNumber;
    }
    DecodeVideoInterfaceDescriptor(descriptor, length, subclass);
}

void QVCUVCInterface::DecodeVideoInterfaceDescriptor(const std::uint8_t* descriptor, std::size_t length,
                                                     std::uint8_t subclass)
{
    if (descriptor[1] != kClassSpecificInterface || length < 4 || subclass != usb::kSubclassVideoControl)
        return;
    switch (descriptor[2]) {
    case kSubtypeExtensionUnit:
        DecodeExtensionUnit(descriptor, length);
        break;
    case kSubtypeProcessingUnit:
        if (length < 8)
            return;
        processingUnit_.unitId = descriptor[3];
        processingUnit_.controlSize = descriptor[7];
        if (processingUnit_.controlSize >= 1 && length > 8)
            processingUnit_.controls |= descriptor[8];
        if (processingUnit_.controlSize >= 2 && length > 9)
            processingUnit_.controls |= static_cast<std::uint32_t>(descriptor[9]) << 8;
        if (processingUnit_.controlSize >= 3 && length > 10)
            processingUnit_.controls |= static_cast<std::uint32_t>(descriptor[10] & 0x03) << 16;
        break;
    case kSubtypeInputTerminal:
        if (length < 15)
            return;
        cameraTerminal_.terminalId = descriptor[3];
        cameraTerminal_.controlSize = descriptor[14];
        if (cameraTerminal_.controlSize >= 1 && length > 15)
            cameraTerminal_.controls |= descriptor[15];
        if (cameraTerminal_.controlSize >= 2 && length > 16)
            cameraTerminal_.controls |= static_cast<std::uint32_t>(descriptor[16]) << 8;
        if (cameraTerminal_.controlSize >= 3 && length > 17)
            cameraTerminal_.controls |= static_cast<std::uint32_t>(descriptor[17] & 0x07) << 16;
        break;
    default:
        break;
    }
}

void QVCUVCInterface::DecodeExtensionUnit(const std::uint8_t* descriptor, std::size_t length)
{
    // Units beyond the table's room are not recorded.
    if (length < 23 || extensionUnits_.count >= ExtensionUnitInfo::kMaxUnits)
        return;
    const std::size_t pins = descriptor[21];
    if (length < 23 + pins)
        return;
    const std::size_t controlSize = descriptor[22 + pins];
    if (length < 23 + pins + controlSize)
        return;

    const auto i = static_cast<std::size_t>(extensionUnits_.count);
    char text[40] = {};
    std::snprintf(text, sizeof text, "%8.8x-%4.4x-%4.4x-%4.4x-%12.12llx", Little32(descriptor + 4),
                  Little16(descriptor + 8), Little16(descriptor + 10), Big16(descriptor + 12), Big48(descriptor + 14));
    std::copy(std::begin(text), std::end(text), extensionUnits_.guidTexts[i].begin());
    extensionUnits_.unitIds[i] = descriptor[3];
    extensionUnits_.guidBytes[i] = util::guid(text).CanonicalBytes();
    extensionUnits_.numControls[i] = descriptor[20];
    extensionUnits_.controlSizes[i] = static_cast<std::uint8_t>(controlSize);
    const std::size_t recorded = std::min<std::size_t>(controlSize, ExtensionUnitInfo::kMaxControlBytes);
    for (std::size_t b = 0; b < recorded; ++b)
        extensionUnits_.controls[i][b] = descriptor[23 + pins + b];
    ++extensionUnits_.count;
}

std::uint32_t QVCUVCInterface::getData(int request, void* data, int length, int selector, int unitId)
{
    return ClassRequest(0xA1, request, data, length, selector, unitId);
}

std::uint32_t QVCUVCInterface::sendData(int request, void* data, int length, int selector, int unitId)
{
    return ClassRequest(0x21, request, data, length, selector, unitId);
}

std::uint32_t QVCUVCInterface::ClassRequest(std::uint8_t requestType, int request, void* data, int length,
                                            int selector, int unitId)
{
    if (failed_)
        return kStatusUnsupported;
    if (unitId == -1)
        return kStatusUnknownUnit;
    usb::DeviceRequest setup;
    setup.bmRequestType = requestType;
    setup.bRequest = static_cast<std::uint8_t>(request);
    setup.wValue = static_cast<std::uint16_t>(selector << 8);
    setup.wIndex = static_cast<std::uint16_t>(unitId << 8 | controlInterfaceNumber_);
    setup.wLength = static_cast<std::uint16_t>(length);
    setup.pData = data;
    return sendControlRequest(controlInterface_.get(), setup);
}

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

int QVCUVCInterface::GetUnitIDFromGUID(const char* guidText) const
{
    if (!guidText || failed_)
        return -1;
    for (int i = 0; i < extensionUnits_.count; ++i) {
        if (strncasecmp(guidText, extensionUnits_.guidTexts[static_cast<std::size_t>(i)].data(), 40) == 0)
            return extensionUnits_.unitIds[static_cast<std::size_t>(i)];
    }
    return -1;
}

ExtensionUnitInfo QVCUVCInterface::getExtensionUnitInfo() const
{
    ExtensionUnitInfo info = extensionUnits_;
    if (failed_)
        info.count = 0;
    return info;
}

int QVCUVCInterface::GetProcessingUnitID() const
{
    return failed_ ? 255 : processingUnit_.unitId;
}

int QVCUVCInterface::GetCameraTerminalUnitID() const
{
    return failed_ ? 255 : cameraTerminal_.terminalId;
}

std::uint64_t QVCUVCInterface::getProcessingUnitControls() const
{
    return static_cast<std::uint64_t>(processingUnit_.unitId) << 40 |
           static_cast<std::uint64_t>(processingUnit_.controlSize) << 32 | processingUnit_.controls;
}

std::uint64_t QVCUVCInterface::getCameraTerminalControls() const
{
    return static_cast<std::uint64_t>(cameraTerminal_.terminalId) << 40 |
           static_cast<std::uint64_t>(cameraTerminal_.controlSize & 0xFF) << 32 | cameraTerminal_.controls;
}

} // namespace corvane::uvc
