/*
 * Schedules one-shot callbacks, each driven by its own precise single-shot timer parented to this
 * object, and records them in calls_ until they run. A timer's timeout and RunPending both go
 * through Run, which removes the entry first, so a call runs at most once whichever comes first.
 */
#include "Frontends/common/DelayedCalls.h"

#include <QTimer>

#include <algorithm>

namespace corvane::frontend {

DelayedCalls::DelayedCalls(QObject* parent) : QObject(parent) {}

void DelayedCalls::After(std::chrono::milliseconds delay, std::function<void()> call)
{
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer] { Run(timer); });
    calls_.push_back({timer, std::move(call)});
    timer->start(delay);
}

std::vector<std::chrono::milliseconds> DelayedCalls::Pending() const
{
    std::vector<std::chrono::milliseconds> delays;
    for (const Call& call : calls_)
        delays.push_back(call.timer->intervalAsDuration());
    return delays;
}

void DelayedCalls::RunPending()
{
    // The timers are copied first because Run erases from calls_; calls scheduled by the calls run
    // here are not in the copy, so they wait.
    std::vector<QTimer*> due;
    for (const Call& call : calls_)
        due.push_back(call.timer);
    for (QTimer* timer : due)
        Run(timer);
}

void DelayedCalls::Run(QTimer* timer)
{
    // A timer whose call already ran through RunPending finds no entry when its timeout arrives,
    // and nothing happens.
    const auto found = std::ranges::find(calls_, timer, &Call::timer);
    if (found == calls_.end())
        return;
    // Moved out and erased before it runs, so the call can schedule new calls or trigger Run
    // without touching a dangling entry; deleteLater defers the timer's deletion.
    const std::function<void()> call = std::move(found->call);
    calls_.erase(found);
    timer->deleteLater();
    call();
}

} // namespace corvane::frontend
