// Starting the update and following its progress to the result.
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/NamedTimers.h"
#include "app/CorvaGenUtil.h"
#include "platform/bundle/Bundle.h"
#include "ui_CorvaWindow.h"

#include <algorithm>

namespace corvane::frontend {

namespace {

const QString kProgressTimer = QStringLiteral("TID_UPDATE_PROGRESS");

// The camera and the versions the update starts from, for its record.
fwupdate::clifrontend::UpdateFacts StartingFacts(const fwupdate::IUpdateController& controller)
{
    fwupdate::clifrontend::UpdateFacts facts;
    facts.startedFrom = "window";
    facts.programVersion = app::CorvaGenUtil::GetBundleVersion().toStdString();
    if (const auto cameras = fwupdate::clifrontend::SurveyCameras(); !cameras.empty())
        facts.camera = cameras.front();
    for (const fwupdate::IUpdateTask* task : controller.GetTasks()) {
        if (!controller.IsTaskEnabled(task->GetId()))
            continue;
        const fwupdate::DeviceInfo device = task->GetDeviceInfo(false);
        fwupdate::clifrontend::TaskListing listing;
        listing.id = task->GetId();
        listing.name = task->GetName();
        listing.enabled = true;
        listing.devicePresent = device.present;
        if (!device.version.empty())
            listing.deviceVersion = device.version;
        facts.tasks.push_back(listing);
    }
    return facts;
}

fwupdate::clifrontend::RunReason FailureReason(int code)
{
    using fwupdate::clifrontend::RunReason;
    if (code == fwupdate::kErrorCameraNotBack)
        return RunReason::CameraNotBack;
    return code == fwupdate::kErrorTargetDeviceVersionMismatch ? RunReason::NotVerified : RunReason::Failed;
}

} // namespace

bool CorvaWindowController::checkAndPerformUpdate()
{
    auto* controller = implementation_->controller();
    if (const auto brand = platform::Bundle::Main().PathForResource("Brand", "plist")) {
        const QVariantMap brandInfo =
            app::CorvaGenUtil::GetPropertyListDictionary(QString::fromStdString(brand->string()));
        const bool velmora = brandInfo.value(QStringLiteral("velmora")).toString() == QStringLiteral("1");
        log(velmora ? QStringLiteral("Running Velmora FwUpdate.") : QStringLiteral("Running Corvane FwUpdate."),
            util::LogLevel::Info);
        if (controller->SetVelmoraInfo(velmora))
            log(controller->IsVelmora() ? QStringLiteral("Device brand before update: velmora.")
                                        : QStringLiteral("Device brand before update: corvane."),
                util::LogLevel::Info);
        else
            log(QStringLiteral("Unable to set device brand to EEPROM."), util::LogLevel::Warning);
    } else {
        log(QStringLiteral("Unable to read device brand info."), util::LogLevel::Warning);
    }

    fwupdate::clifrontend::UpdateFacts starting = StartingFacts(*controller);
    if (!implementation_->PerformUpdate())
        return false;
    updateRecord_ = std::move(starting);
    log(QStringLiteral(">>Update Started."), util::LogLevel::Info);
    return true;
}

void CorvaWindowController::showFailure(int errorCode)
{
    timers_->killTimer(kProgressTimer);
    // Nothing moves any more.
    window_->ui().currentProgressBar->setRange(0, 100);
    failureCode_ = errorCode;
    gotoView(UpdateFailed);
}

// The two percentages are read on a pool thread, so that a busy device layer
// never stalls the window, and applied back on the main thread. A tick that
// finds the previous read still under way is skipped.
void CorvaWindowController::updateProgress()
{
    if (progressReadPending_.exchange(true))
        return;
    auto* controller = implementation_->controller();
    progressReader_.start([this, controller] {
        const int current = controller->GetCurrentOperationProgress();
        const int total = controller->GetTotalProgress();
        const fwupdate::RunPhase phase = controller->GetRunPhase();
        QMetaObject::invokeMethod(
            this,
            [this, current, total, phase] {
                progressReadPending_ = false;
                // A read that returns after the poll ended has nothing left to show.
                if (timers_->IsActive(kProgressTimer))
                    applyProgress(current, total, phase);
            },
            Qt::QueuedConnection);
    });
}

// The camera comes back while the run verifies it; looking at it resets the
// engine, which would wipe a result the poll has not taken yet. The end of
// the poll looks at what was put off meanwhile.
void CorvaWindowController::processDeviceChanges()
{
    deviceChangesPutOff_ = timers_->IsActive(kProgressTimer);
    if (!deviceChangesPutOff_)
        implementation_->ProcessDeviceChangeEvents();
}

void CorvaWindowController::applyProgress(int current, int total, fwupdate::RunPhase phase)
{
    auto& ui = window_->ui();
    bool success = false;
    const bool ended = implementation_->controller()->GetUpdateResult(success);
    // The tasks have written; the camera restarts and is read again. Nothing
    // is asked of the camera meanwhile.
    if (!ended && phase == fwupdate::RunPhase::Verifying) {
        showCurrentStep(100);
        ui.totalProgressBar->setValue(100);
        if (!verifying_ || currentView_ != UpdateCompleted) {
            verifying_ = true;
            gotoView(UpdateCompleted);
        }
        return;
    }
    if (total < 100) {
        showCurrentStep(current);
        ui.totalProgressBar->setValue(std::max(total, 0));
        return;
    }
    if (total > 100)
        return;

    if (ended) {
        timers_->killTimer(kProgressTimer);
        verifying_ = false;
        if (!success) {
            log(QStringLiteral("[UpdateProgress] - Errors occurred during the update process. Please read the log "
                               "output above and try again after resolving the errors. You may need to power cycle "
                               "the device if the update fails repeatedly."),
                util::LogLevel::Error);
            showFailure(implementation_->controller()->GetErrorCode());
        } else {
            showCurrentStep(100);
            ui.totalProgressBar->setValue(100);
            log(QStringLiteral("[UpdateProgress] - Successfully completed update process. Please power cycle the "
                               "device for changes to take effect. The device may report inconsistent version "
                               "numbers until it is reset."),
                util::LogLevel::Info);
            isUpdateCompleted_ = true;
            gotoView(UpdateCompleted);
        }
        recordUpdate(success);
        if (deviceChangesPutOff_)
            processDeviceChanges();
    }
    logDeviceBrandAfterUpdate();
}

// Kept in the journal and the machine's history, as an update from the
// console is; read before the camera's return resets the engine.
void CorvaWindowController::recordUpdate(bool success)
{
    if (!updateRecord_)
        return;
    const auto* controller = implementation_->controller();
    for (const fwupdate::UpdatePass& pass : controller->GetUpdatePasses()) {
        for (const auto& [id, version] : pass.versionsAfter) {
            for (fwupdate::clifrontend::TaskListing& task : updateRecord_->tasks) {
                if (task.id == id)
                    task.verifiedVersion = version;
            }
        }
    }
    const int code = success ? fwupdate::kNoError : controller->GetErrorCode();
    updateRecord_->outcome = {success ? 0 : 1,
                              success ? fwupdate::clifrontend::RunReason::Updated : FailureReason(code), code};
    fwupdate::clifrontend::RecordUpdate(*updateRecord_);
    updateRecord_.reset();
}

// The controller pauses before each task and a task takes a while to report
// its first percent: a bar that stood still at 0 % meanwhile would look hung.
void CorvaWindowController::showCurrentStep(int percent)
{
    QProgressBar* bar = window_->ui().currentProgressBar;
    if (percent <= 0) {
        bar->setRange(0, 0);
        return;
    }
    bar->setRange(0, 100);
    bar->setValue(percent);
}

void CorvaWindowController::logDeviceBrandAfterUpdate()
{
    log(implementation_->controller()->IsVelmora() ? QStringLiteral("Device brand after update: velmora")
                                                   : QStringLiteral("Device brand after update: corvane"),
        util::LogLevel::Info);
}

} // namespace corvane::frontend
