/*
 * Checks that RunLoop::Current gives each thread its own loop, the same one every time on that
 * thread. Post from any thread only queues a callback. RunPending, called by the owner, runs the
 * queued callbacks in the order they were posted on the calling thread and returns how many ran. A
 * wakeup handler is called once for every post.
 */
#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using corvane::platform::RunLoop;

TEST(RunLoop, CallbacksPostedFromAnotherThreadRunOnlyWhenTheOwnerDrains)
{
    auto loop = RunLoop::Current();
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread poster([&] {
        loop->Post([&] { order.push_back(1); });
        loop->Post([&] {
            order.push_back(2);
            ranOn = std::this_thread::get_id();
        });
    });
    poster.join();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(loop->PendingCount(), 2u);
    EXPECT_EQ(loop->RunPending(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunLoop, ACallbackPostedWhileDrainingWaitsForTheNextDrain)
{
    auto loop = RunLoop::Current();
    int runs = 0;
    loop->Post([&] {
        ++runs;
        loop->Post([&] { ++runs; });
    });
    // RunPending runs only what was queued when it began. The callback posted from inside the
    // first one waits for the second call, so each call returns 1.
    EXPECT_EQ(loop->RunPending(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(loop->RunPending(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(RunLoop, EachThreadHasItsOwnLoopAndTheWakeupHandlerHearsEveryPost)
{
    auto mine = RunLoop::Current();
    std::shared_ptr<RunLoop> theirs;
    std::thread([&] { theirs = RunLoop::Current(); }).join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine, RunLoop::Current());

    std::atomic<int> wakeups{0};
    // The counter is atomic because the handler runs on whichever thread posts. Here the loop's
    // own thread has already ended and this thread posts.
    theirs->SetWakeupHandler([&] { ++wakeups; });
    theirs->Post([] {});
    theirs->Post([] {});
    // Each Post calls the handler at once, so the count is 2 although nothing has been drained.
    EXPECT_EQ(wakeups, 2);
    // The thread is gone; posting still works and nothing runs on our loop.
    EXPECT_EQ(mine->RunPending(), 0u);
}
