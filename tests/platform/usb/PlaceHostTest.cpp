/*
 * Checks PlaceHost, an IUsbHost wrapper tied to one location id. Its Match shows only the camera
 * at that place. Refused notes an Open refused for exclusive access but not a camera that is gone.
 * Subscribe passes on only events from that place. PlacesHost offers a camera at each location id
 * it is given, refuses Open for the one at `refusing` and reports no device for the rest. A second
 * test checks that ThreadHostScope sets Host() for the current thread alone, and that
 * WithCallersHost carries that host into work run on another thread.
 */
#include "platform/usb/PlaceHost.h"
#include "platform/usb/UsbHost.h"

#include <gtest/gtest.h>

#include <future>
#include <utility>

namespace {

using namespace corvane::platform::usb;

// Cameras at the location ids given; the one at `refusing` is another
// updater's.
class PlacesHost final : public IUsbHost {
public:
    PlacesHost(std::vector<std::uint32_t> places, std::uint32_t refusing)
        : places_(std::move(places)), refusing_(refusing)
    {
    }

    std::vector<std::unique_ptr<IUsbService>> Match(const UsbMatch&) override
    {
        std::vector<std::unique_ptr<IUsbService>> services;
        for (const std::uint32_t place : places_)
            services.push_back(std::make_unique<Service>(place, place == refusing_));
        return services;
    }

    std::unique_ptr<UsbSubscription> Subscribe(std::uint16_t, UsbEventHandler handler) override
    {
        handler_ = std::move(handler);
        // The subscription holds nothing. Announce calls the stored handler directly, so Subscribe
        // must come before any Announce.
        return std::make_unique<UsbSubscription>(nullptr);
    }

    void Announce(std::uint32_t place) { handler_(UsbEvent::Arrived, UsbDeviceProperties{0x5c0a, 0x0c01, 0, place}); }

private:
    class Service final : public IUsbService {
    public:
        Service(std::uint32_t place, bool refuses) : properties_{0x5c0a, 0x0c01, 0, place}, refuses_(refuses) {}
        const UsbDeviceProperties& Properties() const override { return properties_; }
        // No device is ever opened: every camera is either refused or gone.
        UsbStatus Open(std::unique_ptr<IUsbDevice>&) override { return refuses_ ? kUsbExclusiveAccess : kUsbNoDevice; }

    private:
        UsbDeviceProperties properties_;
        bool refuses_;
    };

    std::vector<std::uint32_t> places_;
    std::uint32_t refusing_;
    UsbEventHandler handler_;
};

// Two distinct location ids, so that each PlaceHost matches just one camera.
constexpr std::uint32_t kFirst = 0x01200000;
constexpr std::uint32_t kSecond = 0x01300000;

TEST(PlaceHost, ShowsTheCameraOfItsPlaceAloneAndNotesItsLockRefused)
{
    const auto host = std::make_shared<PlacesHost>(std::vector<std::uint32_t>{kFirst, kSecond}, kSecond);
    PlaceHost first(host, kFirst);
    PlaceHost second(host, kSecond);
    const auto services = first.Match({0x5c0a, {}, {}});
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0]->Properties().locationId, kFirst);

    std::unique_ptr<IUsbDevice> device;
    EXPECT_EQ(services[0]->Open(device), kUsbNoDevice);
    EXPECT_FALSE(first.Refused()) << "a camera gone is not a refusal";
    // Both PlaceHosts share one host, yet the refusal is noted only on the one whose camera
    // refused.
    EXPECT_EQ(second.Match({0x5c0a, {}, {}}).at(0)->Open(device), kUsbExclusiveAccess);
    EXPECT_TRUE(second.Refused());
    EXPECT_FALSE(first.Refused());

    std::vector<std::uint32_t> heard;
    const auto subscription = first.Subscribe(
        0x5c0a, [&](UsbEvent, const UsbDeviceProperties& camera) { heard.push_back(camera.locationId); });
    // The event for kSecond is filtered out by `first`; only the kFirst event reaches the handler.
    host->Announce(kSecond);
    host->Announce(kFirst);
    EXPECT_EQ(heard, std::vector<std::uint32_t>{kFirst});
}

TEST(PlaceHost, AThreadsOwnHostGoesWithTheWorkItStarts)
{
    // Refusing 0 matches neither place, so no camera refuses here.
    const auto process = std::make_shared<PlacesHost>(std::vector<std::uint32_t>{kFirst, kSecond}, 0);
    const ScopedHost processScope(process);
    const auto place = std::make_shared<PlaceHost>(process, kSecond);
    std::function<void()> work;
    std::size_t seenByWorker = 0;
    {
        const ThreadHostScope threadScope(place);
        EXPECT_EQ(Host(), place);
        work = WithCallersHost([&] { seenByWorker = Host()->Match({0x5c0a, {}, {}}).size(); });
        // Another thread has the process's host.
        EXPECT_EQ(std::async(std::launch::async, [] { return Host(); }).get(), process);
    }
    // Leaving the thread scope brings back the process's host.
    EXPECT_EQ(Host(), process);
    // The work runs after the scope has ended and on another thread, yet it still sees the
    // PlaceHost, which matches only the camera at kSecond.
    std::async(std::launch::async, work).get();
    EXPECT_EQ(seenByWorker, 1u);
}

} // namespace
