#pragma once

#include "Frontends/common/UpdateRecord.h"
#include "Frontends/common/UploadConsent.h"
#include "Frontends/common/VersionMap.h"
#include "fwupdate/ErrorCodes.h"
#include "fwupdate/Records.h"
#include "util/ILogger.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QLabel;

namespace corvane::frontend {

class CameraPicker;
class CorvaDelegation;
class CorvaImpl;
class CorvaWindow;
class DelayedCalls;
class NamedTimers;

// Drives the main window: makes the model and its bridge, shows one of six
// pages, answers the buttons and links, starts the update, follows its
// progress and keeps the exit code the application reports when it ends.
// Lives on the main thread.
class CorvaWindowController final : public QObject {
    Q_OBJECT
public:
    // The pages.
    enum View {
        StartPage = 1,
        NeverUpdate = 2,
        UpdateLater = 3,
        UpdateInProgress = 4,
        UpdateCompleted = 5,
        UpdateFailed = 6,
    };
    // The panels opened over the window.
    enum AlertKind { Information = 1, ReleaseNotes = 2, Agreement = 3, UploadQuestion = 4 };
    // What a button does, carried by its "tag" property; a page button
    // changes its tag with its page.
    enum ButtonTag {
        NeverTag = 1, // page 1: to page 2
        LaterTag = 2, // page 1: to page 3
        NowTag = 3, // page 1: the agreement
        NeverConfirmTag = 4, // page 2: end with 3
        NeverCancelTag = 5, // page 2: back to page 1
        LaterConfirmTag = 6, // page 3: end with the chosen delay
        LaterCancelTag = 7, // page 3: back to page 1
        CompletedCloseTag = 8, // page 5: end with 0
        FailedCloseTag = 9, // page 6: end with 1
        RetryTag = 10, // page 6: update again
        DisagreeTag = 11, // agreement panel: back to the page
        AgreeTag = 12, // agreement panel: update
        PanelCloseTag = 13, // release notes and information panels
        OneHourTag = 14, // page 3's delays
        OneDayTag = 15,
        OneWeekTag = 16,
        SendLogTag = 17, // upload question: send, and end
        DontSendLogTag = 18, // upload question: do not send, and end
        ShowLogTag = 19, // upload question: show the log as sent
    };
    // The codes the application ends with.
    enum ExitCode {
        ExitSuccess = 0,
        ExitFailure = 1,
        ExitNeverUpdate = 3,
        ExitLaterOneHour = 21,
        ExitLaterOneDay = 22,
        ExitLaterOneWeek = 23,
    };

    // The progress poll runs once a display frame: often enough for smooth
    // bars, rarely enough to leave the processor idle during an update.
    static constexpr std::chrono::milliseconds kProgressPollInterval{16};

    CorvaWindowController();
    // Waits for a progress read still under way; the model then waits for a
    // running update.
    ~CorvaWindowController() override;

    CorvaWindow& window() const { return *window_; }
    int exitCode() const { return exitCode_; }
    int currentView() const { return currentView_; }
    const QString& logFile() const { return logFile_; }
    const QString& mappedVersion() const { return mappedVersion_; }
    bool isWaitWindowOpen() const { return isWaitWindowOpen_; }
    CorvaImpl* implementation() const { return implementation_.get(); }
    NamedTimers& timers() const { return *timers_; }
    DelayedCalls& delayedCalls() const { return *delayedCalls_; }

    // True while no update runs.
    bool shouldCloseWindow() const;
    // Half a second of the window's contents moving to and fro.
    void shakeWindow();
    // Before the window's first close: asks whether the run's log may be
    // sent, when it is up to the user and they have not answered yet. True
    // when the question was opened, and the close is to wait for the answer;
    // a second close goes on without one.
    bool askBeforeClosing();
    // Uploads the run's log when the machine's switch or the user's answer
    // says so; else (true) says why not in the system log, as when no log
    // file was written.
    bool SendDebuglog() const;

signals:
    // The user's choice ends the application.
    void terminateRequested();

public slots:
    // Targets of the model's bridge.
    void onDeviceAdded();
    void onDeviceRemoved();
    void onUiShouldUpdate();
    void onRefreshCurrentView();
    void onWaitDialogShouldDisplay(bool show);
    void onRetryGetDeviceVersion();
    void onRetryGetDeviceVersionWithTimeOut();
    void onShouldStopMiracastTimer();

private:
    // Start-up.
    void awakeFromNib();
    void initializeApplicationControllers();
    void initializeTasks();
    void setupViews();
    void setupButtons();
    void setupAccessibility();

    // Pages.
    void gotoView(int view);
    void gotoStartPageView();
    void gotoNeverUpdateView();
    void gotoUpdateLaterView();
    void gotoUpdateInProgressView();
    void gotoUpdateCompletedView();
    void gotoUpdateFailedView();
    void setUiEnabled();
    void showUpdateOptionView(bool show);
    void showPageButtons(bool show);
    void showProgressPanel(bool show);

    // Buttons and links.
    void handleButtonActions(int tag);
    // The exit code of the delay the options show chosen.
    int getFirmwareUpdateCodeFromUpdateLaterButton() const;
    void handleLink(const QString& link);
    void startUpdate();
    void doTerminateApp();

    // Panels.
    void openAlertWindow(int kind);
    void closeAlertWindow();
    void openWaitWindow();

    // The upload of the run's log: the question, and the Info panel's option.
    void setupUploadOption();
    void showUploadOption(bool show);
    QString uploadQuestion() const;
    void showLogAsSent();
    void answerUploadQuestion(UploadSetting answer);
    void keepUploadAnswer(UploadSetting answer);
    const UploadConsent& uploadConsent() const;
    void onStopMirrorcastVersionQueryTimerFire();

    // The list of cameras on page 1 when several are attached.
    void setupCameraList();
    // Reads the cameras again and fills the list; the engine follows a
    // choice that was lost with its camera.
    void showCameraList();
    // Several cameras attached and none chosen: nothing can be updated.
    bool awaitingCameraChoice() const;
    void chooseCamera(std::optional<std::uint32_t> locationId);
    void onOtherCamerasChanged();
    // A new controller over the process's host as it is now.
    void restartEngine();

    // The update and its progress.
    // False when the update was refused before it began.
    bool checkAndPerformUpdate();
    // Page 6 for a run that failed or was refused with the controller's code.
    void showFailure(int errorCode);
    void updateProgress();
    void processDeviceChanges();
    void recordUpdate(bool success);
    void applyProgress(int current, int total, fwupdate::RunPhase phase);
    // Busy until the task moves, then its percentage.
    void showCurrentStep(int percent);
    void logDeviceBrandAfterUpdate();

    // Fields and versions.
    bool readVersionMap();
    bool mapDeviceVersion(const QVariantMap& deviceComponents, QString* deviceVersion,
                          const QVariantMap& imageComponents, QString* imageVersion);
    void updateUI();
    void setCurrentVersion(const QString& version);
    void setTargetVersion(const QString& version);
    void appendToTargetVersion(const QString& text);
    void removeFromTargetVersion(const QString& text);
    void showTargetVersion();
    void setUpdateNote(const QString& html);
    // Rich text, and what a screen reader reads of it.
    static void setRichText(QLabel* label, const QString& html);
    void showLogFileNotice();
    void log(const QString& text, util::LogLevel level) const;

    CorvaWindow* window_;
    std::unique_ptr<CorvaImpl> implementation_;
    std::unique_ptr<CameraPicker> cameraPicker_;
    std::shared_ptr<CorvaDelegation> corvaDelegation_;
    NamedTimers* timers_;
    DelayedCalls* delayedCalls_;
    VersionMap versionMap_;

    int currentView_ = StartPage;
    int exitCode_ = ExitLaterOneWeek;
    // The error code of the failure page 6 shows; it outlives a reset of the
    // controller by a device change.
    int failureCode_ = fwupdate::kNoError;
    bool isUpdateCompleted_ = false;
    // Page 5 while the camera restarts and its versions are read again.
    bool verifying_ = false;
    bool isWaitWindowOpen_ = false;
    bool webSupport_ = false;
    QString logFile_;
    QString mappedVersion_;
    // Read when first needed; the user's answers change it.
    mutable std::optional<UploadConsent> uploadConsent_;
    bool uploadAsked_ = false;
    // The target version field: a version and the words appended to it.
    QString targetVersion_;
    QStringList targetVersionAppended_;

    // One progress read at a time, off the main thread.
    QThreadPool progressReader_;
    std::atomic<bool> progressReadPending_{false};
    bool deviceChangesPutOff_ = false;
    // What the update started from, for its record when it ends.
    std::optional<fwupdate::clifrontend::UpdateFacts> updateRecord_;
};

} // namespace corvane::frontend
