/*
 * Keeps subscriptions in a mutex-guarded list held by shared pointer. Each entry records the run
 * loop current when Add ran and a shared Delivery holding the handler. Notify copies the entries
 * whose vendor matches while holding the lock, then posts to each loop after releasing it; the
 * posted task checks the Delivery's flag before calling the handler. The cancel function holds the
 * list only weakly, so a subscription may outlive the UsbSubscribers it came from.
 */
#include "platform/usb/UsbSubscribers.h"

#include "platform/runloop/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace corvane::platform::usb {

namespace {

struct Delivery {
    UsbEventHandler handler;
    // Cleared on the subscriber's thread when the subscription goes, so a
    // queued event never reaches a handler that is gone.
    std::atomic<bool> active{true};
};

struct Entry {
    std::uint64_t id = 0;
    std::uint16_t vendorId = 0;
    std::shared_ptr<RunLoop> loop;
    std::shared_ptr<Delivery> delivery;
};

} // namespace

struct UsbSubscribers::State {
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
};

UsbSubscribers::UsbSubscribers() : state_(std::make_shared<State>()) {}

UsbSubscribers::~UsbSubscribers() = default;

std::unique_ptr<UsbSubscription> UsbSubscribers::Add(std::uint16_t vendorId, UsbEventHandler handler)
{
    auto delivery = std::make_shared<Delivery>();
    delivery->handler = std::move(handler);
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        // Ids start at 1 and only grow, so cancelling one subscription erases its entry alone,
        // even when two subscriptions share a vendor.
        id = state_->nextId++;
        state_->entries.push_back(Entry{id, vendorId, RunLoop::Current(), delivery});
    }
    std::weak_ptr<State> weak = state_;
    return std::make_unique<UsbSubscription>([weak, id, delivery] {
        delivery->active = false;
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            std::erase_if(state->entries, [id](const Entry& entry) { return entry.id == id; });
        }
    });
}

void UsbSubscribers::Notify(UsbEvent event, const UsbDeviceProperties& properties)
{
    std::vector<Entry> targets;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& entry : state_->entries) {
            if (entry.vendorId == properties.vendorId)
                targets.push_back(entry);
        }
    }
    // Each event is posted once per matching subscription; when none match, it is dropped.
    for (const auto& target : targets) {
        target.loop->Post([delivery = target.delivery, event, properties] {
            if (delivery->active)
                delivery->handler(event, properties);
        });
    }
}

bool UsbSubscribers::Empty() const
{
    std::lock_guard lock(state_->mutex);
    return state_->entries.empty();
}

} // namespace corvane::platform::usb
