/*
 * Wraps a camera opened through QVCUVCInterface and its QVUVCVideoControlUnit as an IUvcDevice.
 * FindDevice opens the device by id and records every extension-unit GUID the control unit
 * reports. GetXuControl and SetXuControl check a GUID against that record, then resolve the unit
 * id from its upper-case text and issue the request. A failed request is thrown as a MacException
 * inside each method and leaves as a Result code.
 */
#include "uvc/MacUvcDevice.h"

#include "platform/usb/UsbHost.h"
#include "util/MacError.h"
#include "uvc/QVUVCVideoControlUnit.h"

#include <map>

namespace corvane::uvc {

struct MacUvcDevice::Impl {
    std::shared_ptr<QVUVCVideoControlUnit> controlUnit;
    util::UsbId usbId;
    std::string devicePath;
    std::string friendlyName;
    // Every extension unit the device reported when it was opened, with its
    // position in that report; only the presence of a key is consulted.
    std::map<util::guid, std::uint32_t> extensionUnits;

    // The control unit looks up units by upper-case GUID text, so the guid is formatted with
    // ToUpperString.
    int UnitId(const util::guid& extensionUnit) const
    {
        return controlUnit->GetUnitIDFromGUIDString(extensionUnit.ToUpperString().c_str());
    }
};

MacUvcDevice::MacUvcDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MacUvcDevice::~MacUvcDevice() = default;

std::unique_ptr<MacUvcDevice> MacUvcDevice::FindDevice(const util::UsbId& id)
{
    auto impl = std::make_unique<Impl>();
    auto opened = QVCUVCInterface::CreateUVCInterface(id.vendorId, id.productId, impl->devicePath, impl->friendlyName);
    if (!opened)
        return nullptr;
    impl->controlUnit = std::make_shared<QVUVCVideoControlUnit>(std::move(opened));
    impl->usbId = id;

    const ExtensionUnitInfo info = impl->controlUnit->getExtensionUnitInfo();
    for (std::int32_t i = 0; i < info.count; ++i) {
        // Each GUID's canonical bytes are rebuilt as a guid by way of its text. emplace keeps the
        // first index when a GUID appears twice.
        const auto text = util::guid::FromCanonicalBytes(info.guidBytes[static_cast<std::size_t>(i)]).ToUpperString();
        impl->extensionUnits.emplace(util::guid(text.c_str()), static_cast<std::uint32_t>(i));
    }
    return std::unique_ptr<MacUvcDevice>(new MacUvcDevice(std::move(impl)));
}

bool MacUvcDevice::DetectMultipleUvcDevice(const util::UsbId& id, int threshold)
{
    const auto devices = platform::usb::Host()->Match({id.vendorId, id.productId, std::nullopt});
    // Counts every matching device, opened or not, because no interface class is given. The size
    // is widened before it is compared with the signed threshold.
    return static_cast<long long>(devices.size()) > threshold;
}

util::UsbId MacUvcDevice::GetUsbId() const
{
    return impl_->usbId;
}

const std::string& MacUvcDevice::GetDevicePath() const
{
    return impl_->devicePath;
}

const std::string& MacUvcDevice::GetFriendlyName() const
{
    return impl_->friendlyName;
}

util::Result MacUvcDevice::GetXuControl(const util::guid& extensionUnit, std::uint8_t selector,
                                        std::vector<std::uint8_t>& value)
{
    // A unit that is not in the record returns Result(false), whose error code is 0, without
    // contacting the device.
    if (!impl_->extensionUnits.count(extensionUnit))
        return util::Result(false);
    try {
        const int unitId = impl_->UnitId(extensionUnit);
        unsigned length = 0;
        // The size is queried first so that the buffer can be allocated to the length the device
        // reports.
        std::uint32_t status = impl_->controlUnit->Get_UVCX_Property_Size(selector, &length, unitId);
        if (status != 0)
            throw util::MacException(status, "Failed to determine size of XU control");
        std::vector<std::uint8_t> buffer(length);
        status = impl_->controlUnit->Get_UVCX_Property(selector, &length, buffer.data(), unitId);
        if (status != 0)
            throw util::MacException(status, "Failed to read XU control");
        value = std::move(buffer);
        return util::Result(true);
    } catch (const util::MacException& error) {
        // The 32-bit status becomes the Result's error code; for example, status 0x1F makes
        // ToString give " (Error: 0x1F)".
        return util::Result(static_cast<unsigned long>(error.code()));
    }
}

util::Result MacUvcDevice::SetXuControl(const util::guid& extensionUnit, std::uint8_t selector,
                                        const std::vector<std::uint8_t>& value)
{
    if (!impl_->extensionUnits.count(extensionUnit))
        return util::Result(false);
    try {
        const int unitId = impl_->UnitId(extensionUnit);
        const std::uint32_t status =
            impl_->controlUnit->Set_UVCX_Property(selector, static_cast<unsigned>(value.size()), value.data(), unitId);
        // Only a negative status counts as failure here, whereas Get fails on any non-zero status.
        // For example, 0x80000001 is an error, but 1 is not.
        if (static_cast<std::int32_t>(status) < 0)
            throw util::MacException(status, "Failed to write XU control");
        return util::Result(true);
    } catch (const util::MacException& error) {
        return util::Result(static_cast<unsigned long>(error.code()));
    }
}

} // namespace corvane::uvc
