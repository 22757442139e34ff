// The six pages of the main window and the buttons on them.
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/DelayedCalls.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/WindowText.h"
#include "fwupdate/ErrorCodes.h"
#include "platform/bundle/Bundle.h"
#include "ui_CorvaWindow.h"

#include <chrono>
#include <initializer_list>
#include <string>

namespace corvane::frontend {

using namespace std::chrono_literals;

namespace {

// Stores the tag as a dynamic property beside the translated text, so one button can stand for
// different actions on different pages. For example, the now button carries NowTag on the start
// page, NeverCancelTag on the never page and RetryTag on the failed page.
void SetButton(QAbstractButton* button, const char* key, int tag)
{
    button->setText(Text(key));
    button->setProperty("tag", tag);
}

} // namespace

// The camera picker is hidden before the switch, so any value other than StartPage hides it, even
// one that matches no case and so changes nothing else.
void CorvaWindowController::gotoView(int view)
{
    // The cameras are chosen on page 1 alone.
    if (view != StartPage)
        window_->ui().cameraPicker->hide();
    switch (view) {
    case StartPage:
        gotoStartPageView();
        break;
    case NeverUpdate:
        gotoNeverUpdateView();
        break;
    case UpdateLater:
        gotoUpdateLaterView();
        break;
    case UpdateInProgress:
        gotoUpdateInProgressView();
        break;
    case UpdateCompleted:
        gotoUpdateCompletedView();
        break;
    case UpdateFailed:
        gotoUpdateFailedView();
        break;
    default:
        break;
    }
}

// The never, later and now buttons of the start page; with web support only
// the now button.
void CorvaWindowController::setupButtons()
{
    auto& ui = window_->ui();
    SetButton(ui.neverButton, "Never", NeverTag);
    SetButton(ui.laterButton, "UpdateLater", LaterTag);
    SetButton(ui.nowButton, "UpdateNow", NowTag);
    // Only the exact string "1" turns web support on; any other value leaves all three buttons
    // visible.
    webSupport_ = platform::Bundle::Main().InfoString("Web Support") == std::string("1");
    ui.neverButton->setVisible(!webSupport_);
    ui.laterButton->setVisible(!webSupport_);
    ui.nowButton->setVisible(true);
    // The now button is the only key button given to the window on this page; the second slot
    // stays empty.
    window_->setPageKeys(ui.nowButton, nullptr);
}

// Without an implementation nothing changes, not even currentView_. setupButtons runs on every
// visit because the other pages rename and retag the same three buttons, for example "Confirm" or
// "Retry", and hide some of them.
void CorvaWindowController::gotoStartPageView()
{
    if (!implementation_)
        return;
    auto& ui = window_->ui();
    currentView_ = StartPage;
    showUpdateOptionView(false);
    setupButtons();
    showProgressPanel(false);
    showCameraList();

    // Several cameras and none chosen: the list tells their versions, and
    // nothing can be updated until one is chosen.
    const bool choosing = awaitingCameraChoice();
    // Waiting for a choice counts as connected even if HasConnectedDevices says otherwise, since
    // the list shows cameras to choose from.
    const bool connected = choosing || implementation_->HasConnectedDevices();
    for (QPushButton* button : {ui.neverButton, ui.laterButton, ui.nowButton})
        button->setEnabled(connected && !(choosing && button == ui.nowButton));
    for (QWidget* field :
         std::initializer_list<QWidget*>{ui.currentVersionView, ui.currentVersionCaption, ui.targetVersionField,
                                         ui.targetVersionCaption, ui.updateNote})
        field->setVisible(connected && !choosing);

    if (!connected) {
        ui.deviceNameField->setText(Text("IDS_DEVICE_NOT_FOUND"));
        return;
    }
    if (choosing) {
        ui.deviceNameField->setText(Text("NoCameraChosen"));
        showPageButtons(true);
        // Focus moves to the camera list only when the current focus is gone, hidden or disabled.
        // This happens, for example, when it sat on the now button just disabled above.
        if (QWidget* focused = window_->focusWidget(); !focused || !focused->isVisible() || !focused->isEnabled())
            ui.cameraList->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing to update: the buttons are disabled after updateUI, so whatever updateUI sets cannot
    // leave them enabled.
    if (!implementation_->HasEnabledTasks()) {
        updateUI();
        for (QPushButton* button : {ui.neverButton, ui.laterButton, ui.nowButton})
            button->setEnabled(false);
        setUpdateNote(PlainHtml(Text("FirmwareUpToDate")));
        showProgressPanel(false);
        appendToTargetVersion(Text("UpToDate"));
        return;
    }
    updateUI();
    showPageButtons(true);
    setUpdateNote(PlainHtml(Text("IDS_UPDATE_RECOMMENDED")) + QStringLiteral(" ") + LinkHtml(Text("ReleaseNotes")));
}

// The later and now buttons become Confirm and Cancel. Their new tags make Confirm exit with
// ExitNeverUpdate and Cancel return to the start page.
void CorvaWindowController::gotoNeverUpdateView()
{
    auto& ui = window_->ui();
    currentView_ = NeverUpdate;
    showUpdateOptionView(false);
    ui.neverButton->hide();
    ui.laterButton->show();
    ui.nowButton->show();
    ui.nowButton->setEnabled(true);
    SetButton(ui.laterButton, "Confirm", NeverConfirmTag);
    SetButton(ui.nowButton, "Cancel", NeverCancelTag);
    window_->setPageKeys(ui.laterButton, ui.nowButton);
    showProgressPanel(false);
    setTargetVersion(Text("Never"));
    setUpdateNote(PlainHtml(Text("NeverUpdateWarning")) + QStringLiteral(" ") + LinkHtml(Text("CorvaneSupportPage")));
}

void CorvaWindowController::gotoUpdateLaterView()
{
    auto& ui = window_->ui();
    currentView_ = UpdateLater;
    // The delay options replace the update note until the user confirms or cancels.
    showUpdateOptionView(true);
    ui.neverButton->hide();
    ui.nowButton->setEnabled(true);
    SetButton(ui.laterButton, "Confirm", LaterConfirmTag);
    SetButton(ui.nowButton, "Cancel", LaterCancelTag);
    window_->setPageKeys(ui.laterButton, ui.nowButton);
    showProgressPanel(false);
    setUpdateNote(PlainHtml(Text("UpdateLaterMessage")));
    appendToTargetVersion(Text("Later"));
}

// Page buttons and page keys are removed, so no button or key starts another action while the
// update runs. showCurrentStep(0) puts the current bar into its busy state.
void CorvaWindowController::gotoUpdateInProgressView()
{
    currentView_ = UpdateInProgress;
    showUpdateOptionView(false);
    updateUI();
    showPageButtons(false);
    window_->setPageKeys(nullptr, nullptr);
    showCurrentStep(0);
    window_->ui().totalProgressBar->setValue(0);
    showProgressPanel(true);
    setUpdateNote(PlainHtml(Text("UpdateInProgress")));
    appendToTargetVersion(Text("Updating"));
}

void CorvaWindowController::gotoUpdateCompletedView()
{
    auto& ui = window_->ui();
    currentView_ = UpdateCompleted;
    // While verifying, the page changes only its note. applyProgress calls this again with
    // verifying_ cleared once the result is in, and that second call builds the rest of the page.
    if (verifying_) {
        // The versions shown stay those read before the update until the
        // camera is back: it is not asked while it restarts.
        showPageButtons(false);
        setUpdateNote(PlainHtml(Text("UpdateVerifying")));
        return;
    }
    updateUI();
    ui.neverButton->hide();
    ui.laterButton->hide();
    SetButton(ui.nowButton, "Close", CompletedCloseTag);
    window_->setPageKeys(ui.nowButton, nullptr);
    removeFromTargetVersion(Text("Updating"));
    appendToTargetVersion(Text("UpToDate"));
    setUpdateNote(PlainHtml(Text("UpdateCompleted")) + QStringLiteral(" ") + LinkHtml(Text("Info")));
    // The exit code is success from the moment this page appears, not only when Close is pressed.
    exitCode_ = ExitSuccess;
    // The in-progress page hid the page buttons; they and the Close button come back half a second
    // after the page is shown.
    delayedCalls_->After(500ms, [this] {
        auto& ui = window_->ui();
        showPageButtons(true);
        ui.nowButton->show();
        ui.nowButton->setEnabled(true);
    });
}

void CorvaWindowController::gotoUpdateFailedView()
{
    auto& ui = window_->ui();
    currentView_ = UpdateFailed;
    showUpdateOptionView(false);
    updateUI();
    ui.neverButton->hide();
    ui.laterButton->show();
    SetButton(ui.laterButton, "Close", FailedCloseTag);
    SetButton(ui.nowButton, "Retry", RetryTag);
    window_->setPageKeys(ui.nowButton, nullptr);
    // Retry is enabled only while a camera is connected; startUpdate also returns early without
    // one.
    ui.nowButton->setEnabled(implementation_->HasConnectedDevices());

    std::string description;
    // The note uses a code's own description only when a real code is set and the lookup finds
    // one. For example, a failure reported with kNoError shows the generic "UpdateFailed" text.
    const bool described = failureCode_ != fwupdate::kNoError && GetErrorCodeDescription(failureCode_, description);
    // A failure without a description of its own still must not read as
    // an update in progress.
    const QString text = described ? QString::fromStdString(description) + QStringLiteral("\n") : Text("UpdateFailed");
    setUpdateNote(ColouredHtml(text, QColor(0xC6, 0x28, 0x28)));
    exitCode_ = ExitFailure;
    // As on the completed page, the page buttons return after half a second.
    delayedCalls_->After(500ms, [this] { showPageButtons(true); });
}

// The now button takes input when a camera is there and no update runs.
void CorvaWindowController::setUiEnabled()
{
    // A missing controller keeps the now button disabled, just as a pending camera choice, no
    // camera or a busy controller does.
    auto* controller = implementation_->controller();
    window_->ui().nowButton->setEnabled(!awaitingCameraChoice() && implementation_->HasConnectedDevices() &&
                                        controller && controller->IsIdle());
}

// The update-later options take the place of the update note.
void CorvaWindowController::showUpdateOptionView(bool show)
{
    auto& ui = window_->ui();
    ui.updateOptionView->setVisible(show);
    ui.updateNote->setVisible(!show);
}

void CorvaWindowController::showPageButtons(bool show)
{
    window_->ui().pageButtons->setVisible(show);
    // After the buttons appear or vanish, the window is asked to keep focus on something usable.
    window_->keepFocusUsable();
}

// The progress panel and the notice panel share their place.
void CorvaWindowController::showProgressPanel(bool show)
{
    auto& ui = window_->ui();
    // Only one of the two panels is visible at a time.
    ui.statusPanels->setCurrentWidget(show ? ui.progressPanel : ui.noticePanel);
}

} // namespace corvane::frontend
