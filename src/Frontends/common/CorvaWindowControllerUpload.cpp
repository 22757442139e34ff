// Whether the run's log leaves the machine when the window ends: the question
// before the first close, the Info panel's option, and the upload itself.
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/DebugLogUpload.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/WindowText.h"
#include "platform/log/SystemLog.h"
#include "ui_CorvaWindow.h"

#include <QCheckBox>
#include <QDir>

#include <stdexcept>

namespace corvane::frontend {

const UploadConsent& CorvaWindowController::uploadConsent() const
{
    if (!uploadConsent_)
        uploadConsent_ = UploadConsent::Load([](const std::string& line) { platform::SystemLog(line); });
    return *uploadConsent_;
}

bool CorvaWindowController::askBeforeClosing()
{
    if (uploadAsked_ || !implementation_ || !implementation_->HasLogFile() ||
        uploadConsent().Effective() != UploadSetting::Ask)
        return false;
    uploadAsked_ = true;
    openAlertWindow(UploadQuestion);
    return true;
}

QString CorvaWindowController::uploadQuestion() const
{
    return Text("UploadQuestion")
        .arg(QStringLiteral("s3://%1/").arg(QString::fromLatin1(DebugLogBucket())), QDir::toNativeSeparators(logFile_));
}

// The log goes below the question, as it would be sent.
void CorvaWindowController::showLogAsSent()
{
    auto& ui = window_->ui();
    const auto text = LogAsSent(logFile_);
    ui.alertText->setPlainText(
        QStringLiteral("%1\n\n%2\n\n%3")
            .arg(uploadQuestion(), Text("LogAsSent"), text ? QString::fromStdString(*text) : Text("LogUnreadable")));
    // The focus goes first, so that it does not pass through the text.
    ui.alertOkButton->setFocus(Qt::OtherFocusReason);
    ui.alertShowButton->hide();
}

void CorvaWindowController::answerUploadQuestion(UploadSetting answer)
{
    keepUploadAnswer(answer);
    closeAlertWindow();
    doTerminateApp();
}

// The answer holds for this run even when it cannot be kept for the next.
void CorvaWindowController::keepUploadAnswer(UploadSetting answer)
{
    uploadConsent();
    uploadConsent_->user = answer;
    const auto file = UserUploadFile();
    try {
        WriteUploadSetting(file, answer);
        platform::SystemLog("Debug-log upload set to \"" + std::string(UploadSettingWord(answer)) + "\" in " +
                            file.string() + ".");
    } catch (const std::runtime_error& error) {
        platform::SystemLog("The answer about sending debug logs cannot be kept in " + file.string() + ": " +
                            error.what());
    }
}

void CorvaWindowController::setupUploadOption()
{
    QCheckBox* option = window_->ui().alertUploadOption;
    option->hide();
    connect(option, &QCheckBox::clicked, this,
            [this](bool checked) { keepUploadAnswer(checked ? UploadSetting::Always : UploadSetting::Never); });
}

// What the user answered, or what the machine's switch decides for them.
void CorvaWindowController::showUploadOption(bool show)
{
    QCheckBox* option = window_->ui().alertUploadOption;
    option->setVisible(show);
    if (!show)
        return;
    const UploadConsent& consent = uploadConsent();
    option->setChecked(consent.Effective() == UploadSetting::Always);
    option->setEnabled(!consent.SetForTheMachine());
    option->setText(Text(consent.SetForTheMachine() ? "UploadOptionSetForTheMachine" : "UploadOption"));
}

// A run without its log file has nothing to send; that is no failure of the
// upload, and neither is a log kept back by the user or the machine.
bool CorvaWindowController::SendDebuglog() const
{
    if (implementation_ && !implementation_->HasLogFile()) {
        platform::SystemLog("Debug log not sent: no log was written at " + logFile_.toStdString());
        return true;
    }
    const UploadConsent& consent = uploadConsent();
    switch (consent.Effective()) {
    case UploadSetting::Always:
        return frontend::SendDebuglog(logFile_, exitCode_, mappedVersion_);
    case UploadSetting::Never:
        platform::SystemLog(
            consent.SetForTheMachine()
                ? "Debug log not sent: the machine's switch " + MachineUploadFile().string() + " says never."
                : "Debug log not sent: the user chose not to send it (" + UserUploadFile().string() + ").");
        return true;
    case UploadSetting::Ask:
        break;
    }
    platform::SystemLog("Debug log not sent: the question about sending it was not answered.");
    return true;
}

} // namespace corvane::frontend
