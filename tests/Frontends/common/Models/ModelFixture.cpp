/*
 * Records one delegate event under the mutex and clears the main-thread flag for good once any
 * event arrives off the application thread.
 */
#include "Frontends/common/Models/ModelFixture.h"

namespace corvane::test {

void RecordingDelegate::Add(std::string event)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        allOnMainThread_ = false;
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

} // namespace corvane::test
