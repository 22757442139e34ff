/*
 * Subscribes to the USB host's events for the maker's vendor id when constructed, and turns each
 * event into a device path passed to the registered handlers. The state lives in Impl: the handler
 * list, which Register and Unregister edit, and the subscription. The callback captures the raw
 * Impl pointer, and the subscription is stored in that same Impl, so both are destroyed together.
 */
#include "util/MacPnpProvider.h"

#include "platform/usb/UsbHost.h"
#include "product/UsbIds.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane::util {

namespace usb = platform::usb;

struct MacPnpProvider::Impl {
    std::vector<IPnpEventHandler*> handlers;
    std::unique_ptr<usb::UsbSubscription> subscription;

    void OnEvent(usb::UsbEvent event, const usb::UsbDeviceProperties& properties)
    {
        // Handlers may register or unregister while being called.
        const auto current = handlers;
        // The vendor id is checked again here; events for any other vendor reach no handler.
        if (properties.vendorId != product::kCorvaVendorId)
            return;
        // The location id is cast to a signed 32-bit value before formatting, so a location with
        // the top bit set prints as a negative number.
        const std::string path =
            DevicePath(static_cast<std::int32_t>(properties.locationId), properties.vendorId, properties.productId);
        // Iterates over the copy, so a handler that unregisters itself or another handler during
        // the call does not invalidate the loop.
        for (auto* handler : current) {
            if (event == usb::UsbEvent::Arrived)
                handler->OnDeviceAdded(path);
            else
                handler->OnDeviceRemoved(path);
        }
    }
};

MacPnpProvider::MacPnpProvider() : impl_(std::make_unique<Impl>())
{
    impl_->subscription = usb::Host()->Subscribe(
        product::kCorvaVendorId, [impl = impl_.get()](usb::UsbEvent event, const usb::UsbDeviceProperties& properties) {
            impl->OnEvent(event, properties);
        });
}

MacPnpProvider::~MacPnpProvider() = default;

bool MacPnpProvider::RegisterDeviceEventHandler(IPnpEventHandler* handler)
{
    impl_->handlers.push_back(handler);
    return true;
}

bool MacPnpProvider::UnregisterDeviceEventHandler(IPnpEventHandler* handler)
{
    auto& handlers = impl_->handlers;
    const auto found = std::find(handlers.begin(), handlers.end(), handler);
    if (found == handlers.end())
        return false;
    handlers.erase(found);
    return true;
}

std::string MacPnpProvider::DevicePath(std::int32_t locationId, std::uint16_t vendorId, std::uint16_t productId)
{
    // The longest path, with location -2147483648, is 37 characters, which fits in 64 bytes. For
    // example, location 20, vendor 0x1A and product 0x2B give \\?\LOC_20&VID_001a&PID_002b.
    char path[64];
    std::snprintf(path, sizeof path, "\\\\?\\LOC_%d&VID_%04x&PID_%04x", static_cast<int>(locationId),
                  static_cast<unsigned>(vendorId), static_cast<unsigned>(productId));
    return path;
}

} // namespace corvane::util
