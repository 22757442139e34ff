#pragma once

#include <QObject>
#include <QPointer>

namespace corvane::frontend {

// Carries the model's events to the window without the model knowing the
// window's class. The delegate is any object; a target is one of its slots
// or invokable methods:
//   onDeviceAdded()  onDeviceRemoved()  onUiShouldUpdate()
//   onWaitDialogShouldDisplay(bool)  onRetryGetDeviceVersion()
//   onRetryGetDeviceVersionWithTimeOut()  onUpdateFailedWithError(QString)
//   onShouldStopMiracastTimer()  onRefreshCurrentView()
// An event whose target the delegate lacks is dropped, and so is every event
// while there is no delegate. The delegate is not owned; once destroyed it
// counts as none.
//
// Most events are forwarded on the calling thread. The three that may come
// from any thread and lead to window changes (UI update and the two version
// retries) are queued to the thread that owns the bridge, which must be the
// thread running the Qt event loop; the delegate and its target are looked
// up when the queued event runs. Create, use and destroy the bridge on that
// thread; only the queued events may be sent from others.
class CorvaDelegation final : public QObject {
    Q_OBJECT
public:
    CorvaDelegation() = default;

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    void delegateOnDeviceAddedEvent();
    void delegateOnDeviceRemovedEvent();
    void delegateOnUiShouldUpdateEvent();
    void delegateOnWaitDialogShouldDisplayEvent(bool show);
    void delegateOnRetryGetDeviceVersionEvent();
    void delegateOnRetryGetDeviceVersionWithTimeOutEvent();
    // UTF-8 text; a null pointer arrives as an empty string.
    void delegateOnUpdateFailedWithError(const char* error);
    void delegateOnShouldStopMiracastTimer();
    void delegateOnRefreshCurrentView();

private:
    // Sends the target when the delegate has it; the signature is
    // normalised, e.g. "onWaitDialogShouldDisplay(bool)".
    void Forward(const char* signature, QGenericArgument argument = QGenericArgument()) const;
    void ForwardOnMainQueue(const char* signature);

    QPointer<QObject> delegate_;
};

} // namespace corvane::frontend
