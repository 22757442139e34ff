#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>

class QTimer;

namespace corvane::frontend {

// Timers by name on the thread's event loop, made on first use. Starting a
// name that runs already restarts it with the new interval and handler.
class NamedTimers final : public QObject {
public:
    explicit NamedTimers(QObject* parent = nullptr);

    void setTimer(const QString& name, std::chrono::milliseconds interval, bool repeating,
                  std::function<void()> handler);
    // Stops the named timer when it runs.
    void killTimer(const QString& name);

    bool IsActive(const QString& name) const;
    std::chrono::milliseconds Interval(const QString& name) const;
    // Runs the handler of a running timer now, as its expiry would.
    void Fire(const QString& name);

private:
    struct Entry {
        QTimer* timer = nullptr;
        std::function<void()> handler;
    };

    std::map<QString, Entry> timers_;
};

} // namespace corvane::frontend
