#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

class QTimer;

namespace corvane::frontend {

// Calls run once on the thread's event loop after a delay, each by its own
// timer; they go with the object.
class DelayedCalls final : public QObject {
public:
    explicit DelayedCalls(QObject* parent = nullptr);

    void After(std::chrono::milliseconds delay, std::function<void()> call);

    // The delays of the calls still waiting, in scheduling order.
    std::vector<std::chrono::milliseconds> Pending() const;
    // Runs the calls waiting now, in scheduling order, as if their time had
    // come; calls they schedule wait for their own time.
    void RunPending();

private:
    void Run(QTimer* timer);

    struct Call {
        QTimer* timer;
        std::function<void()> call;
    };

    std::vector<Call> calls_;
};

} // namespace corvane::frontend
