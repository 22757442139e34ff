// The bridge from the model to the window, and the pump that lets the Qt
// event loop run the platform's run loop.
#include "Frontends/common/Models/ModelFixture.h"
#include "Frontends/common/Models/RunLoopEventPump.h"
#include "platform/runloop/RunLoop.h"

#include <gmock/gmock.h>

#include <QThread>

#include <atomic>
#include <thread>

namespace {

using corvane::frontend::CorvaDelegation;
using corvane::test::EnsureApplication;
using corvane::test::RecordingDelegate;

// A window that offers one target only.
class DeviceAddedOnly : public QObject {
    Q_OBJECT
public:
    // Counts onDeviceAdded calls; the class has no other slot, so every other event finds no
    // target on it.
    int added = 0;
public slots:
    void onDeviceAdded() { ++added; }
};

// Every event, sent once.
void SendAll(CorvaDelegation& bridge)
{
    // Nine calls, one per event. The tests expect six of them to arrive at once and three only
    // after the Qt event loop runs.
    bridge.delegateOnDeviceAddedEvent();
    bridge.delegateOnDeviceRemovedEvent();
    bridge.delegateOnUiShouldUpdateEvent();
    bridge.delegateOnWaitDialogShouldDisplayEvent(true);
    bridge.delegateOnRetryGetDeviceVersionEvent();
    bridge.delegateOnRetryGetDeviceVersionWithTimeOutEvent();
    bridge.delegateOnUpdateFailedWithError("failed: 131");
    bridge.delegateOnShouldStopMiracastTimer();
    bridge.delegateOnRefreshCurrentView();
}

class CorvaDelegationTest : public testing::Test {
protected:
    // Runs in the constructor body, after the bridge member is built but before any test sends an
    // event.
    CorvaDelegationTest() { EnsureApplication(); }
    CorvaDelegation bridge;
};

TEST_F(CorvaDelegationTest, ForwardsEachEventToItsTargetOnTheCallerOrTheMainQueue)
{
    RecordingDelegate window;
    bridge.setDelegate(&window);
    SendAll(bridge);
    // Six events arrive synchronously, in the order sent, and the wait-dialog flag true is
    // recorded as YES.
    EXPECT_THAT(window.Events(),
                testing::ElementsAre("onDeviceAdded", "onDeviceRemoved", "onWaitDialogShouldDisplay(YES)",
                                     "onUpdateFailedWithError(failed: 131)", "onShouldStopMiracastTimer",
                                     "onRefreshCurrentView"));
    // The other three were queued. After one round of event processing they are present too, and
    // the total of 9 means each event came exactly once.
    QCoreApplication::processEvents();
    EXPECT_THAT(window.Events(), testing::IsSupersetOf({"onUiShouldUpdate", "onRetryGetDeviceVersion",
                                                        "onRetryGetDeviceVersionWithTimeOut"}));
    EXPECT_EQ(window.Events().size(), 9u);
}

TEST_F(CorvaDelegationTest, NoDelegateAndMissingTargetsAreSkipped)
{
    // With no delegate all nine events are dropped without failing. With a delegate that has only
    // onDeviceAdded, that one target is called once and the rest are skipped.
    SendAll(bridge);
    QCoreApplication::processEvents();

    DeviceAddedOnly window;
    bridge.setDelegate(&window);
    SendAll(bridge);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.added, 1);
}

TEST_F(CorvaDelegationTest, ADestroyedDelegateCountsAsNone)
{
    auto window = std::make_unique<RecordingDelegate>();
    bridge.setDelegate(window.get());
    bridge.delegateOnUiShouldUpdateEvent();
    // Destroying the delegate clears the bridge's pointer, so the still-queued onUiShouldUpdate
    // and the later events reach nothing.
    window.reset();
    EXPECT_EQ(bridge.delegate(), nullptr);
    SendAll(bridge);
    QCoreApplication::processEvents();
}

TEST_F(CorvaDelegationTest, AQueuedEventGoesToTheDelegateOfItsTime)
{
    RecordingDelegate first, second;
    bridge.setDelegate(&first);
    // A queued event goes to whichever delegate is set when the queue runs: here second, not
    // first, which was set when it was sent.
    bridge.delegateOnRetryGetDeviceVersionEvent();
    bridge.setDelegate(&second);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.Events().empty());
    EXPECT_THAT(second.Events(), testing::ElementsAre("onRetryGetDeviceVersion"));
}

TEST_F(CorvaDelegationTest, ANullErrorTextArrivesEmpty)
{
    RecordingDelegate window;
    bridge.setDelegate(&window);
    // A null error text is delivered as an empty string, and non-ASCII text passes through
    // unchanged.
    bridge.delegateOnUpdateFailedWithError(nullptr);
    bridge.delegateOnUpdateFailedWithError("Mémoire pleine");
    EXPECT_THAT(window.Events(),
                testing::ElementsAre("onUpdateFailedWithError()", "onUpdateFailedWithError(Mémoire pleine)"));
}

TEST_F(CorvaDelegationTest, AMainQueueEventFromABackgroundThreadArrivesOnTheMainThread)
{
    RecordingDelegate window;
    bridge.setDelegate(&window);
    // Sent from another thread. The loop pumps Qt events until the event arrives, and the delegate
    // must have recorded it on the main thread.
    std::thread background([this] { bridge.delegateOnUiShouldUpdateEvent(); });
    background.join();
    while (window.Events().empty())
        QCoreApplication::processEvents();
    EXPECT_THAT(window.Events(), testing::ElementsAre("onUiShouldUpdate"));
    EXPECT_TRUE(window.AllOnMainThread());
}

TEST(RunLoopEventPump, TheEventLoopRunsWhatOtherThreadsPostToTheMainRunLoop)
{
    EnsureApplication();
    const auto loop = corvane::platform::RunLoop::Current();
    // Posted before the pump exists. PendingCount must be 0 at the end, so this task is run too,
    // not only the three from the background thread.
    loop->Post([] {});
    const corvane::frontend::RunLoopEventPump pump;
    std::atomic<int> ran{0};
    std::atomic<bool> onMainThread{true};
    QThread* mainThread = QThread::currentThread();
    std::thread background([&] {
        for (int i = 0; i < 3; ++i) {
            loop->Post([&] {
                // Each task checks that it runs on the Qt main thread; a single run elsewhere
                // leaves the flag false for good.
                onMainThread = onMainThread && QThread::currentThread() == mainThread;
                ++ran;
            });
        }
    });
    background.join();
    // Spins the Qt event loop until all three background tasks have run; the pump is what lets
    // processEvents reach them.
    while (ran < 3)
        QCoreApplication::processEvents();
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(loop->PendingCount(), 0u);
}

} // namespace

#include "CorvaDelegationTest.moc"
