/*
 * Forwards the model's events to a delegate object by method name, through Qt's meta-object
 * system. Each delegateOn… method picks a normalised signature. It then either calls Forward at
 * once or posts the event through ForwardOnMainQueue, which runs Forward later on the bridge's
 * thread. Forward resolves the delegate and the method again on every call, so a replaced or
 * destroyed delegate is taken into account.
 */
#include "Frontends/common/Models/CorvaDelegation.h"

#include <QMetaMethod>
#include <QString>

namespace corvane::frontend {

void CorvaDelegation::Forward(const char* signature, QGenericArgument argument) const
{
    // The QPointer reads null once the delegate is destroyed, which turns the event into a no-op.
    QObject* target = delegate_.data();
    if (!target)
        return;
    const QMetaObject* meta = target->metaObject();
    // The lookup needs the normalised spelling. A variant such as "onWaitDialogShouldDisplay( bool
    // )" is not found, and the event is dropped.
    const int index = meta->indexOfMethod(signature);
    if (index < 0)
        return;
    // DirectConnection runs the target synchronously on the calling thread.
    meta->method(index).invoke(target, Qt::DirectConnection, argument);
}

// Only the signature pointer is captured, so it must outlive the queued call; every caller here
// passes a string literal.
void CorvaDelegation::ForwardOnMainQueue(const char* signature)
{
    // Queued to the bridge itself, so that an event still queued when the
    // bridge goes is dropped with it.
    QMetaObject::invokeMethod(
        this, [this, signature] { Forward(signature); }, Qt::QueuedConnection);
}

void CorvaDelegation::delegateOnDeviceAddedEvent()
{
    Forward("onDeviceAdded()");
}

void CorvaDelegation::delegateOnDeviceRemovedEvent()
{
    Forward("onDeviceRemoved()");
}

void CorvaDelegation::delegateOnUiShouldUpdateEvent()
{
    ForwardOnMainQueue("onUiShouldUpdate()");
}

void CorvaDelegation::delegateOnWaitDialogShouldDisplayEvent(bool show)
{
    Forward("onWaitDialogShouldDisplay(bool)", Q_ARG(bool, show));
}

void CorvaDelegation::delegateOnRetryGetDeviceVersionEvent()
{
    ForwardOnMainQueue("onRetryGetDeviceVersion()");
}

void CorvaDelegation::delegateOnRetryGetDeviceVersionWithTimeOutEvent()
{
    ForwardOnMainQueue("onRetryGetDeviceVersionWithTimeOut()");
}

void CorvaDelegation::delegateOnUpdateFailedWithError(const char* error)
{
    const QString text = error ? QString::fromUtf8(error) : QString();
    Forward("onUpdateFailedWithError(QString)", Q_ARG(QString, text));
}

void CorvaDelegation::delegateOnShouldStopMiracastTimer()
{
    Forward("onShouldStopMiracastTimer()");
}

void CorvaDelegation::delegateOnRefreshCurrentView()
{
    Forward("onRefreshCurrentView()");
}

} // namespace corvane::frontend
