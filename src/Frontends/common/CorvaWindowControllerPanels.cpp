// The buttons' actions, the links, and the panels opened over the window:
// agreement, release notes, information, the upload question and the wait
// panel.
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/NamedTimers.h"
#include "Frontends/common/WindowText.h"
#include "app/CorvaGenUtil.h"
#include "fwupdate/ErrorCodes.h"
#include "ui_CorvaWindow.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <chrono>

namespace corvane::frontend {

using namespace std::chrono_literals;

namespace {

const QUrl kSupportPage(QStringLiteral("https://www.corvane.com/support/"));

// A text resource of the user's language as UTF-8; empty when there is none.
QString ResourceText(const QString& name)
{
    // A null path or a file that cannot be opened both give an empty string. Callers treat empty
    // as "no text".
    const QString path = app::CorvaGenUtil::GetPathForResources(name, QStringLiteral("txt"), QString());
    if (path.isNull())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Dispatches on the tag stored on the pressed button. For example, Now on the start page opens the
// agreement; Agree there closes it and starts the update; Disagree closes it and brings the page
// buttons back. Unknown tags do nothing.
void CorvaWindowController::handleButtonActions(int tag)
{
    switch (tag) {
    case NeverTag:
        gotoView(NeverUpdate);
        break;
    case LaterTag:
        gotoView(UpdateLater);
        break;
    case NowTag:
        openAlertWindow(Agreement);
        break;
    case NeverConfirmTag:
        // Each exit path sets exitCode_ before doTerminateApp.
        exitCode_ = ExitNeverUpdate;
        doTerminateApp();
        break;
    case NeverCancelTag:
    case LaterCancelTag:
        gotoView(StartPage);
        break;
    case LaterConfirmTag:
        exitCode_ = getFirmwareUpdateCodeFromUpdateLaterButton();
        doTerminateApp();
        break;
    case CompletedCloseTag:
        exitCode_ = ExitSuccess;
        doTerminateApp();
        break;
    case FailedCloseTag:
        exitCode_ = ExitFailure;
        doTerminateApp();
        break;
    case RetryTag:
        startUpdate();
        break;
    case DisagreeTag:
    case PanelCloseTag:
        closeAlertWindow();
        showPageButtons(true);
        break;
    case AgreeTag:
        closeAlertWindow();
        startUpdate();
        break;
    case SendLogTag:
        answerUploadQuestion(UploadSetting::Always);
        break;
    case DontSendLogTag:
        answerUploadQuestion(UploadSetting::Never);
        break;
    case ShowLogTag:
        showLogAsSent();
        break;
    default:
        break;
    }
}

// The delay counts only once confirmed: a user who cancels page 3 or quits
// from it has chosen nothing.
int CorvaWindowController::getFirmwareUpdateCodeFromUpdateLaterButton() const
{
    const auto& ui = window_->ui();
    // The options are checked week, then day, then hour. With none checked the result is still one
    // week.
    if (ui.oneWeekOption->isChecked())
        return ExitLaterOneWeek;
    if (ui.oneDayOption->isChecked())
        return ExitLaterOneDay;
    if (ui.oneHourOption->isChecked())
        return ExitLaterOneHour;
    return ExitLaterOneWeek;
}

void CorvaWindowController::startUpdate()
{
    // Both flags are cleared even when the call returns early for lack of a camera; failureCode_
    // is reset only once an update will be tried.
    isUpdateCompleted_ = false;
    verifying_ = false;
    if (!implementation_ || !implementation_->HasConnectedDevices())
        return;
    failureCode_ = fwupdate::kNoError;
    gotoView(UpdateInProgress);
    // The failed page does not switch status panels, so the progress panel shown by the
    // in-progress page would otherwise stay up.
    if (!checkAndPerformUpdate()) {
        showFailure(implementation_->controller()->GetErrorCode());
        // Nothing ran: no bars to show.
        showProgressPanel(false);
        return;
    }
    // Uses the same timer name the progress code polls and kills. Each tick calls updateProgress
    // until a result or failure stops it.
    timers_->setTimer(QStringLiteral("TID_UPDATE_PROGRESS"), kProgressPollInterval, true, [this] { updateProgress(); });
}

// Links are named by their text, in any case.
void CorvaWindowController::handleLink(const QString& link)
{
    // Links are ignored while the wait panel covers the window.
    if (isWaitWindowOpen_)
        return;
    const QString text = LinkText(link);
    // Links are matched against the translated key texts. Text that matches none of the three does
    // nothing.
    const auto is = [&text](const char* key) { return text.compare(Text(key), Qt::CaseInsensitive) == 0; };
    if (is("ReleaseNotes"))
        openAlertWindow(ReleaseNotes);
    else if (is("Info"))
        openAlertWindow(Information);
    else if (is("CorvaneSupportPage"))
        QDesktopServices::openUrl(kSupportPage);
}

// The show button is hidden and the upload option set before the switch, so an unknown kind still
// changes those two before returning.
void CorvaWindowController::openAlertWindow(int kind)
{
    auto& ui = window_->ui();
    QString text;
    QString name;
    ui.alertShowButton->hide();
    // The upload checkbox appears only on the Information panel.
    showUploadOption(kind == Information);
    switch (kind) {
    case Information:
        name = Text("Info");
        ui.alertCancelButton->hide();
        ui.alertOkButton->setText(Text("Close"));
        ui.alertOkButton->setProperty("tag", PanelCloseTag);
        text = QString::fromStdString(implementation_->getVersionInfo());
        break;
    case ReleaseNotes:
        name = Text("ReleaseNotes");
        ui.alertCancelButton->hide();
        ui.alertOkButton->setText(Text("Close"));
        ui.alertOkButton->setProperty("tag", PanelCloseTag);
        text = ResourceText(QStringLiteral("TavroSReleaseNotes"));
        break;
    case Agreement: {
        name = Text("AgreementTitle");
        ui.alertCancelButton->show();
        ui.alertCancelButton->setText(Text("Disagree"));
        ui.alertCancelButton->setProperty("tag", DisagreeTag);
        ui.alertOkButton->setText(Text("Agree"));
        ui.alertOkButton->setProperty("tag", AgreeTag);
        const QString licence = ResourceText(QStringLiteral("License"));
        // With no licence text the agreement panel opens empty, but Agree still starts the update.
        if (!licence.isEmpty())
            text = QStringLiteral("\n%1%2").arg(Text("ToContinueUpdating"), licence);
        break;
    }
    case UploadQuestion:
        name = Text("UploadQuestionTitle");
        ui.alertCancelButton->show();
        ui.alertCancelButton->setText(Text("DontSend"));
        ui.alertCancelButton->setProperty("tag", DontSendLogTag);
        ui.alertOkButton->setText(Text("Send"));
        ui.alertOkButton->setProperty("tag", SendLogTag);
        ui.alertShowButton->show();
        ui.alertShowButton->setText(Text("ShowLog"));
        ui.alertShowButton->setProperty("tag", ShowLogTag);
        text = uploadQuestion();
        break;
    default:
        return;
    }
    ui.alertText->setPlainText(text);
    ui.alertPanel->setAccessibleName(name);
    // Opening disables the window view and hides the page buttons. closeAlertWindow restores only
    // the view, so callers must bring the buttons back themselves, as the Disagree and Close
    // actions do.
    window_->disableWindowView();
    showPageButtons(false);
    ui.alertPanel->show();
    ui.alertPanel->raise();
    // Focus goes to the OK button, which is Close, Agree or Send depending on the panel.
    ui.alertOkButton->setFocus(Qt::OtherFocusReason);
}

void CorvaWindowController::closeAlertWindow()
{
    window_->ui().alertPanel->hide();
    window_->enableWindowView();
}

void CorvaWindowController::openWaitWindow()
{
    auto& ui = window_->ui();
    isWaitWindowOpen_ = true;
    window_->disableWindowView();
    showPageButtons(false);
    // A range of 0 to 0 gives the bar its busy animation. isWaitWindowOpen_ makes handleLink
    // ignore links until the panel closes.
    ui.waitProgress->setRange(0, 0);
    ui.waitPanel->show();
    ui.waitPanel->raise();
}

void CorvaWindowController::onWaitDialogShouldDisplay(bool show)
{
    // Queued onto the controller's thread, so this can be called from another thread while the
    // widgets are touched only from the controller's own.
    QMetaObject::invokeMethod(
        this,
        [this, show] {
            auto& ui = window_->ui();
            if (show) {
                openWaitWindow();
                return;
            }
            ui.waitPanel->hide();
            isWaitWindowOpen_ = false;
            // A determinate range stops the busy animation.
            ui.waitProgress->setRange(0, 1);
            showPageButtons(true);
            window_->enableWindowView();
        },
        Qt::QueuedConnection);
}

} // namespace corvane::frontend
