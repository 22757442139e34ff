/*
 * Plug-and-play interfaces: IPnpProvider takes IPnpEventHandler pointers by registration and
 * reports success as a bool, and a handler is given a device path for each arrival or removal.
 */
#pragma once

#include <string>

namespace corvane::util {

// Receives arrivals and removals as device path texts
// ("\\?\LOC_<location>&VID_<vid>&PID_<pid>").
class IPnpEventHandler {
public:
    virtual ~IPnpEventHandler() = default;
    virtual void OnDeviceAdded(const std::string& devicePath) = 0;
    virtual void OnDeviceRemoved(const std::string& devicePath) = 0;
};

class IPnpProvider {
public:
    virtual ~IPnpProvider() = default;
    virtual bool RegisterDeviceEventHandler(IPnpEventHandler* handler) = 0;
    virtual bool UnregisterDeviceEventHandler(IPnpEventHandler* handler) = 0;
};

} // namespace corvane::util
