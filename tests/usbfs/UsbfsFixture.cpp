/*
 * This is the usbfs test fixture. It points the lock and history directories at the test's runtime
 * directory, installs a scoped clock, and builds a umockdev testbed of virtual cameras, skipping
 * the test when umockdev's preload is absent. Tests add cameras and then start either a libusb
 * host or a uvcvideo host; the uvcvideo host may fall back to libusb and shares camera locks with
 * it, and either one is installed through a ScopedHost. Await drives the current run loop until a
 * condition holds. Settle waits until libusb lists exactly the attached cameras and each is bound.
 * Both give up after ten seconds.
 */
#include "usbfs/UsbfsFixture.h"

#include "platform/runloop/RunLoop.h"
#include "platform/usb/uvcvideo/UvcVideoHost.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

namespace corvane::test {

void UsbfsTest::SetUp()
{
    environment.Set("CORVA_LOCK_DIR", runtime.Path().string());
    // The programs a test runs keep their history with the test.
    environment.Set("CORVA_HISTORY_DIR", (runtime.Path() / "history").string());
    clockScope = std::make_unique<platform::ScopedClock>(clock);
    testbed = std::make_unique<UsbfsTestbed>();
    if (!testbed->Active())
        GTEST_SKIP() << "umockdev cannot run here: this program does not run under umockdev's preload "
                        "(libumockdev-preload through umockdev-wrapper, as ctest starts it)";
}

void UsbfsTest::TearDown()
{
    // Teardown runs opposite to setup: the scoped host is dropped before the hosts it holds, the
    // hosts before the testbed they talk to, and the clock scope last.
    hostScope.reset();
    videoHost.reset();
    host.reset();
    testbed.reset();
    clockScope.reset();
}

UsbfsCamera& UsbfsTest::Add(emulation::CameraProfile profile)
{
    return testbed->Add(std::make_shared<emulation::VirtualCamera>(std::move(profile)));
}

void UsbfsTest::StartLibusb(platform::usb::libusb::LibusbTimeouts timeouts)
{
    host = std::make_shared<platform::usb::libusb::LibusbHost>(timeouts);
    hostScope = std::make_unique<platform::usb::ScopedHost>(host);
}

void UsbfsTest::StartVideoDriver(bool libusbFallback)
{
    // The installed scope is dropped before host is replaced. Both hosts get the same CameraLocks.
    // With libusbFallback false, the video host gets nullptr and no fallback.
    hostScope.reset();
    const auto locks = std::make_shared<platform::usb::CameraLocks>();
    host = std::make_shared<platform::usb::libusb::LibusbHost>(platform::usb::libusb::LibusbTimeouts{}, locks);
    videoHost = std::make_shared<platform::usb::uvcvideo::UvcVideoHost>(libusbFallback ? host : nullptr, locks);
    hostScope = std::make_unique<platform::usb::ScopedHost>(videoHost);
}

bool UsbfsTest::Await(const std::function<bool()>& condition)
{
    struct Wake {
        std::mutex mutex;
        std::condition_variable posted;
        bool pending = false;
    };
    auto wake = std::make_shared<Wake>();
    auto loop = platform::RunLoop::Current();
    // Wake is shared with the handler, so it stays alive even if the loop calls the handler after
    // Await returns. Setting pending ends the wait below early rather than after the full 10 ms.
    loop->SetWakeupHandler([wake] {
        std::lock_guard lock(wake->mutex);
        wake->pending = true;
        wake->posted.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool met = false;
    while (!met && std::chrono::steady_clock::now() < deadline) {
        loop->RunPending();
        met = condition();
        if (!met) {
            std::unique_lock lock(wake->mutex);
            // Each pass runs pending loop work, checks the condition, then waits at most 10 ms and
            // clears pending for the next pass. At the deadline, met stays false.
            wake->posted.wait_for(lock, std::chrono::milliseconds(10), [&] { return wake->pending; });
            wake->pending = false;
        }
    }
    // Clearing the handler stops the loop from calling into this Await's Wake.
    loop->SetWakeupHandler(nullptr);
    return met;
}

void UsbfsTest::Settle()
{
    testbed->Sync();
    using Seen = std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>;
    std::multiset<Seen> attached;
    std::set<std::uint16_t> vendors;
    for (const auto& camera : testbed->Cameras()) {
        vendors.insert(camera->Camera().Properties().vendorId);
        if (camera->Camera().Attached()) {
            const auto properties = camera->Camera().Properties();
            attached.insert({properties.vendorId, properties.productId, properties.locationId});
        }
    }
    const auto listed = [&] {
        std::multiset<Seen> seen;
        for (auto vendor : vendors) {
            // libusb is asked only for vendors present on the testbed, with product and location
            // left open.
            for (const auto& service : host->Match({vendor, std::nullopt, std::nullopt})) {
                const auto& properties = service->Properties();
                seen.insert({properties.vendorId, properties.productId, properties.locationId});
            }
        }
        return seen;
    };
    // The kernel finishes enumerating a camera that came back on its own
    // time: its configuration and driver.
    const auto enumerated = [&] {
        for (const auto& camera : testbed->Cameras()) {
            if (camera->Camera().Attached() && camera->Stage() != EnumerationStage::Bound)
                return false;
        }
        return true;
    };
    // libusb hears of sysfs changes on its own thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond until both conditions hold or ten seconds pass. The EXPECTs below
    // then report which one still fails, without stopping the test.
    while ((listed() != attached || !enumerated()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(listed(), attached) << "libusb does not list the cameras on the testbed";
    EXPECT_TRUE(enumerated()) << "a camera on the testbed does not finish enumerating";
}

} // namespace corvane::test
