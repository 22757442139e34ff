// Setting up the window's views: logo and title, captions, options, progress
// bars and panels, what each button and link does, and names for assistive
// technology.
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/Models/LocalizedString.h"
#include "Frontends/common/WindowText.h"
#include "platform/bundle/Bundle.h"
#include "ui_CorvaWindow.h"

#include <QDir>
#include <QIcon>

namespace corvane::frontend {

namespace {

const QString kProductName = QStringLiteral("Corva Vista 4K");
// The name of the desktop entry and of the installed icon.
const QString kDesktopName = QStringLiteral("com.corva.fwupdate");
constexpr int kLogoSize = 56;

// The logo in its vector form when the bundle has one.
QString LogoPath()
{
    const platform::Bundle bundle = platform::Bundle::Main();
    for (const char* type : {"svg", "png"}) {
        if (const auto path = bundle.PathForResource("corvaLogo", type))
            return QString::fromStdString(path->string());
    }
    return {};
}

// Latin letters and digits as in the English window, and Japanese from a CJK
// family with proportional Latin letters and a real bold: the family the
// desktop picks for Japanese may draw Latin monospaced, with no bold.
void UseFontsOfTheLanguage(QWidget* window)
{
    if (!TranslationLanguage().startsWith(QStringLiteral("ja")))
        return;
    QFont font = window->font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")});
    window->setFont(font);
}

} // namespace

void CorvaWindowController::setupViews()
{
    auto& ui = window_->ui();
    UseFontsOfTheLanguage(window_);
    const QString title = QStringLiteral("%1 %2").arg(kProductName, Text("FirmwareUpdate"));
    window_->setWindowTitle(title);
    ui.titleLabel->setText(title);
    QFont titleFont = ui.titleLabel->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    ui.titleLabel->setFont(titleFont);
    const QString logo = LogoPath();
    if (!logo.isEmpty())
        ui.logoView->setPixmap(QIcon(logo).pixmap(QSize(kLogoSize, kLogoSize), window_->devicePixelRatioF()));
    window_->setWindowIcon(QIcon::fromTheme(kDesktopName, QIcon(logo)));

    QFont nameFont = ui.deviceNameField->font();
    nameFont.setBold(true);
    ui.deviceNameField->setFont(nameFont);
    ui.currentVersionCaption->setText(Text("CurrentVersionLabel"));
    ui.targetVersionCaption->setText(Text("TargetVersionLabel"));

    ui.updateOptionView->setTitle(Text("UpdateLaterOptions"));
    ui.updateLaterMessage->setText(Text("UpdateLaterMessage"));
    const std::pair<QRadioButton*, std::pair<const char*, int>> options[] = {
        {ui.oneHourOption, {"UpdateLaterOneHour", OneHourTag}},
        {ui.oneDayOption, {"UpdateLaterOneDay", OneDayTag}},
        {ui.oneWeekOption, {"UpdateLaterOneWeek", OneWeekTag}},
    };
    for (const auto& [option, labelAndTag] : options) {
        option->setText(Text(labelAndTag.first));
        option->setProperty("tag", labelAndTag.second);
        // Tab enters the options at the chosen one, as Qt arranges once an
        // option has had the focus; the arrows move the choice.
        option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }

    ui.currentProgressCaption->setText(Text("CurrentStepLabel"));
    ui.totalProgressCaption->setText(Text("TotalProgressLabel"));
    for (QProgressBar* bar : {ui.currentProgressBar, ui.totalProgressBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    ui.waitLabel->setText(Text("PleaseWait"));
    showLogFileNotice();

    for (QPushButton* button :
         {ui.neverButton, ui.laterButton, ui.nowButton, ui.alertCancelButton, ui.alertOkButton, ui.alertShowButton})
        connect(button, &QPushButton::clicked, this,
                [this, button] { handleButtonActions(button->property("tag").toInt()); });
    for (QLabel* label : {ui.currentVersionView, ui.updateNote})
        connect(label, &QLabel::linkActivated, this, &CorvaWindowController::handleLink);

    setupButtons();
    setupCameraList();
    setupUploadOption();
    setupAccessibility();
}

// A screen reader hears a field by its own text (the camera's name, the
// versions, the note) and its caption as the description; captions beside
// their fields are also their labels.
void CorvaWindowController::setupAccessibility()
{
    auto& ui = window_->ui();
    ui.logoView->setAccessibleName(kProductName);
    ui.deviceNameField->setAccessibleDescription(Text("CameraLabel"));
    ui.currentVersionView->setAccessibleDescription(Text("CurrentVersionLabel"));
    ui.currentVersionCaption->setBuddy(ui.currentVersionView);
    ui.targetVersionField->setAccessibleDescription(Text("TargetVersionLabel"));
    ui.targetVersionCaption->setBuddy(ui.targetVersionField);
    ui.updateNote->setAccessibleDescription(Text("UpdateNoteLabel"));
    ui.currentProgressBar->setAccessibleName(Text("CurrentStepLabel"));
    ui.currentProgressCaption->setBuddy(ui.currentProgressBar);
    ui.totalProgressBar->setAccessibleName(Text("TotalProgressLabel"));
    ui.totalProgressCaption->setBuddy(ui.totalProgressBar);
    ui.waitProgress->setAccessibleName(Text("PleaseWait"));
    ui.alertText->setAccessibleName(Text("PanelTextLabel"));
}

// Said once, where the user sees it on every page, when the run's log could
// not be written: support would otherwise look for a file that is not there.
void CorvaWindowController::showLogFileNotice()
{
    QLabel* notice = window_->ui().logFileNotice;
    const bool missing = !implementation_->HasLogFile();
    notice->setVisible(missing);
    if (missing)
        notice->setText(Text("LogFileUnavailable").arg(QDir::toNativeSeparators(logFile_)));
}

} // namespace corvane::frontend
