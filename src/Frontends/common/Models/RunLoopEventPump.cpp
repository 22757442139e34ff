#include "Frontends/common/Models/RunLoopEventPump.h"

#include "platform/runloop/RunLoop.h"

#include <QCoreApplication>

namespace corvane::frontend {

struct RunLoopEventPump::Impl {
    std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::Current();
};

namespace {

// Asks the Qt event loop of the application's thread to run what the run
// loop holds. Safe from any thread; the run loop may be gone by then.
void ScheduleDrain(const std::weak_ptr<platform::RunLoop>& weakLoop)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [weakLoop] {
            if (const auto loop = weakLoop.lock())
                loop->RunPending();
        },
        Qt::QueuedConnection);
}

} // namespace

RunLoopEventPump::RunLoopEventPump() : impl_(std::make_unique<Impl>())
{
    const std::weak_ptr<platform::RunLoop> weakLoop = impl_->loop;
    impl_->loop->SetWakeupHandler([weakLoop] { ScheduleDrain(weakLoop); });
    // What was posted before the pump existed.
    if (impl_->loop->PendingCount() > 0)
        ScheduleDrain(weakLoop);
}

RunLoopEventPump::~RunLoopEventPump()
{
    impl_->loop->SetWakeupHandler({});
}

} // namespace corvane::frontend
