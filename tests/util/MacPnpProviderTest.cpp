/*
 * Tests MacPnpProvider's device-path text and its event delivery. A provider subscribes to the
 * current UsbHost and queues each arrival or removal onto the run loop. Handlers hear the events
 * only when RunPending runs. Each registration of a handler counts on its own, removals during an
 * event leave that event's walk alone, events still queued when the provider is destroyed are
 * dropped, and devices of another vendor are ignored.
 */
#include "util/MacPnpProvider.h"
#include "emulation/EmulatedUsbHost.h"
#include "platform/runloop/RunLoop.h"
#include "platform/usb/UsbHost.h"
#include "product/UsbIds.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane::platform::usb;
using namespace corvane::emulation;
using namespace corvane::product;
using corvane::platform::RunLoop;
using corvane::util::IPnpEventHandler;
using corvane::util::MacPnpProvider;

namespace {

// onEvent runs after the event is recorded, so a test can act in the middle of a delivery.
struct Recorder final : IPnpEventHandler {
    std::vector<std::string> events;
    std::function<void()> onEvent;
    void OnDeviceAdded(const std::string& path) override
    {
        events.push_back("+" + path);
        if (onEvent)
            onEvent();
    }
    void OnDeviceRemoved(const std::string& path) override
    {
        events.push_back("-" + path);
        if (onEvent)
            onEvent();
    }
};

// Builds an emulated host with one camera at the given bus, ports and product.
std::shared_ptr<EmulatedUsbHost> Host(std::uint8_t bus, std::vector<std::uint8_t> ports,
                                      std::uint16_t productId = kCameraProductId)
{
    CameraProfile profile;
    profile.bus = bus;
    profile.ports = std::move(ports);
    profile.productId = productId;
    return std::make_shared<EmulatedUsbHost>(
        std::vector<std::shared_ptr<VirtualCamera>>{std::make_shared<VirtualCamera>(profile)});
}

// Removal and arrival are both polled before the run loop runs, so handlers hear "-" and then "+"
// in a single RunPending.
void Replug(EmulatedUsbHost& host)
{
    host.Cameras()[0]->Unplug();
    host.Poll();
    host.Cameras()[0]->Plug();
    host.Poll();
    RunLoop::Current()->RunPending();
}

// The location is printed as a signed decimal. 0x01200000 is 18874368, and 0x80100000 read as an
// int32 is -2146435072. Vendor and product are printed as four lowercase hex digits.
TEST(MacPnpProvider, DevicePathText)
{
    struct Case {
        std::int32_t location;
        std::uint16_t vendor, product;
        const char* path;
    };
    for (const auto& c :
         {Case{0x01200000, 0x5C0A, 0x0C01, "\\\\?\\LOC_18874368&VID_5c0a&PID_0c01"},
          Case{static_cast<std::int32_t>(0x80100000u), 0x5C0A, 0x0012, "\\\\?\\LOC_-2146435072&VID_5c0a&PID_0012"},
          Case{0, 0xABCD, 0xEF01, "\\\\?\\LOC_0&VID_abcd&PID_ef01"}})
        EXPECT_EQ(MacPnpProvider::DevicePath(c.location, c.vendor, c.product), c.path);
}

TEST(MacPnpProvider, ArrivalAndRemovalReachHandlersOnTheRunLoop)
{
    // Bus 0x80 behind ports 1 and 2 gives location 0x80120000, printed as -2146304000.
    auto host = Host(0x80, {1, 2}, 0x0012);
    ScopedHost scope(host);
    MacPnpProvider provider;
    Recorder recorder;
    provider.RegisterDeviceEventHandler(&recorder);
    host->Poll();
    RunLoop::Current()->RunPending();
    EXPECT_TRUE(recorder.events.empty()) << "a camera present before the provider is not announced";

    host->Cameras()[0]->Unplug();
    host->Poll();
    EXPECT_TRUE(recorder.events.empty()) << "nothing until the run loop runs";
    host->Cameras()[0]->Plug();
    host->Poll();
    RunLoop::Current()->RunPending();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"-\\\\?\\LOC_-2146304000&VID_5c0a&PID_0012",
                                                         "+\\\\?\\LOC_-2146304000&VID_5c0a&PID_0012"}));
    EXPECT_TRUE(provider.UnregisterDeviceEventHandler(&recorder));
}

// A handler registered twice hears each event twice, so one replug gives 4 events. Each unregister
// removes one registration and returns false once none is left. A handler that was never
// registered returns false straight away.
TEST(MacPnpProvider, RegistrationCountsAndUnknownHandlers)
{
    auto host = Host(1, {2});
    ScopedHost scope(host);
    MacPnpProvider provider;
    Recorder twice, other;
    EXPECT_TRUE(provider.RegisterDeviceEventHandler(&twice));
    EXPECT_TRUE(provider.RegisterDeviceEventHandler(&twice));
    Replug(*host);
    EXPECT_EQ(twice.events.size(), 4u);

    EXPECT_TRUE(provider.UnregisterDeviceEventHandler(&twice));
    EXPECT_FALSE(provider.UnregisterDeviceEventHandler(&other));
    twice.events.clear();
    Replug(*host);
    EXPECT_EQ(twice.events, (std::vector<std::string>{"-\\\\?\\LOC_18874368&VID_5c0a&PID_0c01",
                                                      "+\\\\?\\LOC_18874368&VID_5c0a&PID_0c01"}));
    EXPECT_TRUE(provider.UnregisterDeviceEventHandler(&twice));
    EXPECT_FALSE(provider.UnregisterDeviceEventHandler(&twice));
}

// On the removal, first unregisters second, yet second still hears that event. On the arrival,
// second is gone, so it records 1 event against first's 2.
TEST(MacPnpProvider, HandlersMayUnregisterDuringAnEvent)
{
    auto host = Host(1, {2});
    ScopedHost scope(host);
    MacPnpProvider provider;
    Recorder first, second;
    first.onEvent = [&] { provider.UnregisterDeviceEventHandler(&second); };
    provider.RegisterDeviceEventHandler(&first);
    provider.RegisterDeviceEventHandler(&second);
    Replug(*host);
    // The walk of the first event uses the list as it was.
    EXPECT_EQ(first.events.size(), 2u);
    EXPECT_EQ(second.events.size(), 1u);
    provider.UnregisterDeviceEventHandler(&first);
}

// The removal is queued while the provider exists. Once the provider is destroyed, running the
// loop delivers nothing to the recorder.
TEST(MacPnpProvider, EventsQueuedForADestroyedProviderAreDropped)
{
    auto host = Host(1, {2});
    ScopedHost scope(host);
    Recorder recorder;
    {
        MacPnpProvider provider;
        provider.RegisterDeviceEventHandler(&recorder);
        host->Cameras()[0]->Unplug();
        host->Poll();
    }
    RunLoop::Current()->RunPending();
    EXPECT_TRUE(recorder.events.empty());
}

// A host that hands the provider's handler to the test.
class DirectHost final : public IUsbHost {
public:
    UsbEventHandler handler;
    std::vector<std::unique_ptr<IUsbService>> Match(const UsbMatch&) override { return {}; }
    std::unique_ptr<UsbSubscription> Subscribe(std::uint16_t, UsbEventHandler h) override
    {
        handler = std::move(h);
        return std::make_unique<UsbSubscription>(nullptr);
    }
};

TEST(MacPnpProvider, DevicesOfAnotherVendorAreNotReported)
{
    auto host = std::make_shared<DirectHost>();
    ScopedHost scope(host);
    MacPnpProvider provider;
    Recorder recorder;
    provider.RegisterDeviceEventHandler(&recorder);
    // The arrival of vendor 0x1234 is dropped. The removal is reported even though no arrival
    // preceded it.
    host->handler(UsbEvent::Arrived, {0x1234, kCameraProductId, 0, 0x01200000});
    host->handler(UsbEvent::Removed, {kCorvaVendorId, kCameraProductId, 0, 0x01200000});
    EXPECT_EQ(recorder.events, std::vector<std::string>{"-\\\\?\\LOC_18874368&VID_5c0a&PID_0c01"});
}

} // namespace
