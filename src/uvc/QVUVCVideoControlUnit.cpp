/*
 * Presents UVC GET and SET requests as property reads and writes on a unit and control selector.
 * All of them go through interface_, the second QVCUVCInterface, which is built on the device the
 * first one owns. Every GET variant shares Read and differs only in the request code; the size
 * query and SET_CUR do their own argument checks. The descriptor queries are forwarded unchanged
 * to interface_.
 */
#include "uvc/QVUVCVideoControlUnit.h"

#include "platform/usb/DeviceRequest.h"

namespace corvane::uvc {

namespace {

constexpr int kSizeQueryUnit = 8;

} // namespace

// opened_ must be non-null, and it is initialised first because interface_ is built from it. If
// opened_ failed, its device pointer is null, so interface_ is left unprocessed and its requests
// return kStatusUnsupported.
QVUVCVideoControlUnit::QVUVCVideoControlUnit(std::unique_ptr<QVCUVCInterface> opened)
    : opened_(std::move(opened)), interface_(std::make_unique<QVCUVCInterface>(opened_->getDeviceInterface()))
{
}

QVUVCVideoControlUnit::~QVUVCVideoControlUnit() = default;

std::uint32_t QVUVCVideoControlUnit::Get_UVCX_Property_Size(unsigned selector, unsigned* length, int unitId)
{
    if (!length)
        return kStatusMissingArgument;
    std::uint8_t value[4] = {};
    // Example: selector 1 of unit 8 asks for 2 bytes; selector 2 of unit 8, or selector 1 of unit
    // 6, asks for 4.
    const int wLength = unitId == kSizeQueryUnit && (selector == 1 || selector == 3) ? 2 : 4;
    const std::uint32_t status =
        interface_->getData(platform::usb::kVideoGetLen, value, wLength, static_cast<int>(selector), unitId);
    // The zeroed buffer makes a 2-byte answer such as 0x40 0x00 read as 64; on failure, *length
    // keeps its old value.
    if (status == 0)
        *length =
            static_cast<unsigned>(value[0] | value[1] << 8 | value[2] << 16) | (static_cast<unsigned>(value[3]) << 24);
    return status;
}

std::uint32_t QVUVCVideoControlUnit::Read(int request, unsigned selector, unsigned* length, void* buffer, int unitId)
{
    // An unknown unit is rejected here with kStatusUnsupported, before ClassRequest would give
    // kStatusUnknownUnit.
    if (unitId == -1)
        return kStatusUnsupported;
    if (!length || !buffer)
        return kStatusMissingArgument;
    // *length is the requested size and is not updated with the count actually received.
    return interface_->getData(request, buffer, static_cast<int>(*length), static_cast<int>(selector), unitId);
}

std::uint32_t QVUVCVideoControlUnit::Get_UVCX_Property(unsigned selector, unsigned* length, void* buffer, int unitId)
{
    return Read(platform::usb::kVideoGetCur, selector, length, buffer, unitId);
}

std::uint32_t QVUVCVideoControlUnit::Set_UVCX_Property(unsigned selector, unsigned length, const void* buffer,
                                                       int unitId)
{
    // Same checks as Read, except that the length is passed by value and cannot be missing.
    if (unitId == -1)
        return kStatusUnsupported;
    if (!buffer)
        return kStatusMissingArgument;
    // The request record carries a writable pointer for both directions; an
    // outgoing request only reads from it.
    return interface_->sendData(platform::usb::kVideoSetCur, const_cast<void*>(buffer), static_cast<int>(length),
                                static_cast<int>(selector), unitId);
}

std::uint32_t QVUVCVideoControlUnit::Get_Min_UVCX_Property(unsigned selector, unsigned* length, void* buffer,
                                                           int unitId)
{
    return Read(platform::usb::kVideoGetMin, selector, length, buffer, unitId);
}

std::uint32_t QVUVCVideoControlUnit::Get_Max_UVCX_Property(unsigned selector, unsigned* length, void* buffer,
                                                           int unitId)
{
    return Read(platform::usb::kVideoGetMax, selector, length, buffer, unitId);
}

std::uint32_t QVUVCVideoControlUnit::Get_RES_UVCX_Property(unsigned selector, unsigned* length, void* buffer,
                                                           int unitId)
{
    return Read(platform::usb::kVideoGetRes, selector, length, buffer, unitId);
}

std::uint32_t QVUVCVideoControlUnit::Get_Info_UVCX_Property(unsigned selector, unsigned* length, void* buffer,
                                                            int unitId)
{
    return Read(platform::usb::kVideoGetInfo, selector, length, buffer, unitId);
}

std::uint32_t QVUVCVideoControlUnit::Get_Default_UVCX_Property(unsigned selector, unsigned* length, void* buffer,
                                                               int unitId)
{
    return Read(platform::usb::kVideoGetDef, selector, length, buffer, unitId);
}

int QVUVCVideoControlUnit::GetUnitIDFromGUIDString(const char* guidText) const
{
    return interface_->GetUnitIDFromGUID(guidText);
}

ExtensionUnitInfo QVUVCVideoControlUnit::getExtensionUnitInfo() const
{
    return interface_->getExtensionUnitInfo();
}

std::uint64_t QVUVCVideoControlUnit::getCameraTerminalControls() const
{
    return interface_->getCameraTerminalControls();
}

std::uint64_t QVUVCVideoControlUnit::getProcessingUnitControls() const
{
    return interface_->getProcessingUnitControls();
}

} // namespace corvane::uvc
