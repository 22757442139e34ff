#pragma once

#include "uvc/QVCUVCInterface.h"

#include <cstdint>
#include <memory>

namespace corvane::uvc {

// UVC control requests named as property operations on a unit and a control
// selector. All statuses are 32-bit; 0 is success.
class QVUVCVideoControlUnit {
public:
    // Takes over the opened interface, which owns the device, and builds an
    // interface of its own on the same device. Destroying the unit releases
    // both and with them the device.
    explicit QVUVCVideoControlUnit(std::unique_ptr<QVCUVCInterface> opened);
    ~QVUVCVideoControlUnit();
    QVUVCVideoControlUnit(const QVUVCVideoControlUnit&) = delete;
    QVUVCVideoControlUnit& operator=(const QVUVCVideoControlUnit&) = delete;

    // GET_LEN, asking for 2 bytes for selectors 1 and 3 of unit 8 and 4
    // otherwise; a 2-byte answer yields its little-endian value.
    std::uint32_t Get_UVCX_Property_Size(unsigned selector, unsigned* length, int unitId);
    // GET_CUR with *length as wLength; the bytes land in the buffer.
    std::uint32_t Get_UVCX_Property(unsigned selector, unsigned* length, void* buffer, int unitId);
    // SET_CUR of `length` bytes.
    std::uint32_t Set_UVCX_Property(unsigned selector, unsigned length, const void* buffer, int unitId);
    std::uint32_t Get_Min_UVCX_Property(unsigned selector, unsigned* length, void* buffer, int unitId);
    std::uint32_t Get_Max_UVCX_Property(unsigned selector, unsigned* length, void* buffer, int unitId);
    std::uint32_t Get_RES_UVCX_Property(unsigned selector, unsigned* length, void* buffer, int unitId);
    std::uint32_t Get_Info_UVCX_Property(unsigned selector, unsigned* length, void* buffer, int unitId);
    std::uint32_t Get_Default_UVCX_Property(unsigned selector, unsigned* length, void* buffer, int unitId);

    int GetUnitIDFromGUIDString(const char* guidText) const;
    ExtensionUnitInfo getExtensionUnitInfo() const;
    std::uint64_t getCameraTerminalControls() const;
    std::uint64_t getProcessingUnitControls() const;

private:
    std::uint32_t Read(int request, unsigned selector, unsigned* length, void* buffer, int unitId);

    // In this order, so that the own interface goes before the device.
    std::unique_ptr<QVCUVCInterface> opened_;
    std::unique_ptr<QVCUVCInterface> interface_;
};

} // namespace corvane::uvc
