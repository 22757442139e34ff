#pragma once

#include "util/IPnpProvider.h"

#include <cstdint>
#include <memory>
#include <string>

namespace corvane::util {

// Reports arrivals and removals of the maker's USB devices to the registered
// handlers, on the run loop of the thread that created the provider, from
// its construction to its destruction. Devices attached before it was
// created are not announced. Handlers are not owned and must unregister
// before they go; registration and events belong to the creating thread.
class MacPnpProvider final : public IPnpProvider {
public:
    MacPnpProvider();
    ~MacPnpProvider() override;
    MacPnpProvider(const MacPnpProvider&) = delete;
    MacPnpProvider& operator=(const MacPnpProvider&) = delete;

    // Appends the handler; the same one may be registered more than once.
    bool RegisterDeviceEventHandler(IPnpEventHandler* handler) override;
    // Removes its first registration; false when it has none.
    bool UnregisterDeviceEventHandler(IPnpEventHandler* handler) override;

    // "\\?\LOC_<signed location>&VID_<vid>&PID_<pid>", ids in lower-case
    // hexadecimal of at least four digits.
    static std::string DevicePath(std::int32_t locationId, std::uint16_t vendorId, std::uint16_t productId);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::util
