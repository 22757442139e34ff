/*
 * Narrows a shared host to the one device location it was given. Match returns only the services
 * at that locationId, each wrapped so that an Open answered with kUsbExclusiveAccess sets a flag
 * shared by every wrapped service. Subscribe forwards only the events at that location.
 */
#include "platform/usb/PlaceHost.h"

#include <utility>

namespace corvane::platform::usb {

namespace {

// Notes a refusal of the camera's lock on its way to the caller.
class PlaceService final : public IUsbService {
public:
    PlaceService(std::unique_ptr<IUsbService> service, std::shared_ptr<std::atomic<bool>> refused)
        : service_(std::move(service)), refused_(std::move(refused))
    {
    }

    const UsbDeviceProperties& Properties() const override { return service_->Properties(); }

    UsbStatus Open(std::unique_ptr<IUsbDevice>& device) override
    {
        const UsbStatus status = service_->Open(device);
        // The refusal is only noted here. The status itself reaches the caller unchanged.
        if (status == kUsbExclusiveAccess)
            refused_->store(true);
        return status;
    }

private:
    std::unique_ptr<IUsbService> service_;
    std::shared_ptr<std::atomic<bool>> refused_;
};

} // namespace

PlaceHost::PlaceHost(std::shared_ptr<IUsbHost> host, std::uint32_t locationId)
    : host_(std::move(host)), locationId_(locationId)
{
}

std::vector<std::unique_ptr<IUsbService>> PlaceHost::Match(const UsbMatch& match)
{
    std::vector<std::unique_ptr<IUsbService>> services;
    for (auto& service : host_->Match(match)) {
        // Services at other locations are not moved out, so they are released along with the
        // host's vector.
        if (service->Properties().locationId == locationId_)
            services.push_back(std::make_unique<PlaceService>(std::move(service), refused_));
    }
    return services;
}

std::unique_ptr<UsbSubscription> PlaceHost::Subscribe(std::uint16_t vendorId, UsbEventHandler handler)
{
    // The lambda copies the location instead of capturing `this`, so filtering does not depend on
    // this object while the subscription lives.
    return host_->Subscribe(vendorId, [locationId = locationId_, handler = std::move(handler)](
                                          UsbEvent event, const UsbDeviceProperties& properties) {
        if (properties.locationId == locationId)
            handler(event, properties);
    });
}

} // namespace corvane::platform::usb
