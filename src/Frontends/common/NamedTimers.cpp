/*
 * Keeps one QTimer per name, created on the first setTimer and parented to this object, and routes
 * each timeout to the handler currently stored for that name. Calling setTimer again on a name
 * swaps the handler and restarts the timer. killTimer only stops a timer, so the entry and its
 * QTimer stay alive for reuse.
 */
#include "Frontends/common/NamedTimers.h"

#include <QTimer>

namespace corvane::frontend {

NamedTimers::NamedTimers(QObject* parent) : QObject(parent) {}

void NamedTimers::setTimer(const QString& name, std::chrono::milliseconds interval, bool repeating,
                           std::function<void()> handler)
{
    // operator[] creates an empty entry for a new name, and the null timer marks it as new.
    Entry& entry = timers_[name];
    if (!entry.timer) {
        entry.timer = new QTimer(this);
        entry.timer->setObjectName(name);
        connect(entry.timer, &QTimer::timeout, this, [this, name] {
            // The handler may restart or kill its own timer.
            const auto handler = timers_.at(name).handler;
            handler();
        });
    }
    entry.handler = std::move(handler);
    // Setting single-shot on each call lets a name switch between repeating and one-shot.
    entry.timer->setSingleShot(!repeating);
    entry.timer->setTimerType(Qt::PreciseTimer);
    entry.timer->start(interval);
}

void NamedTimers::killTimer(const QString& name)
{
    if (const auto found = timers_.find(name); found != timers_.end())
        found->second.timer->stop();
}

bool NamedTimers::IsActive(const QString& name) const
{
    const auto found = timers_.find(name);
    return found != timers_.end() && found->second.timer->isActive();
}

std::chrono::milliseconds NamedTimers::Interval(const QString& name) const
{
    const auto found = timers_.find(name);
    // An unknown name gives -1 ms, which a stopped timer's interval cannot be confused with.
    return found == timers_.end() ? std::chrono::milliseconds(-1) : found->second.timer->intervalAsDuration();
}

void NamedTimers::Fire(const QString& name)
{
    if (!IsActive(name))
        return;
    Entry& entry = timers_.at(name);
    // A single-shot timer is stopped first, matching what its expiry does, so IsActive is false
    // inside the handler.
    if (entry.timer->isSingleShot())
        entry.timer->stop();
    const auto handler = entry.handler;
    handler();
}

} // namespace corvane::frontend
