// Setting up the window's views: logo and title, captions, options, progress
// bars and panels, what each button and link does, and names for assistive
// technology.
#include "Frontends/common/CorvaWindowController.h"

#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/WindowText.h"
#include "platform/bundle/Bundle.h"
#include "ui_CorvaWindow.h"

#include <QIcon>

namespace corvane::frontend {

namespace {

const QString kProductName = QStringLiteral("Corva Vista 4K");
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

} // namespace

void CorvaWindowController::setupViews()
{
    auto& ui = window_->ui();
    const QString title = QStringLiteral("%1 %2").arg(kProductName, Text("FirmwareUpdate"));
    window_->setWindowTitle(title);
    ui.titleLabel->setText(title);
    QFont titleFont = ui.titleLabel->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    ui.titleLabel->setFont(titleFont);
    if (const QString logo = LogoPath(); !logo.isEmpty())
        ui.logoView->setPixmap(QIcon(logo).pixmap(QSize(kLogoSize, kLogoSize), window_->devicePixelRatioF()));

    QFont nameFont = ui.deviceNameField->font();
    nameFont.setBold(true);
    ui.deviceNameField->setFont(nameFont);
    ui.currentVersionCaption->setText(Text("CurrentVersionLabel"));
    ui.targetVersionCaption->setText(Text("TargetVersionLabel"));

    ui.updateOptionView->setTitle(Text("UpdateLaterOptions"));
    ui.updateLaterMessage->setText(Text("UpdateLaterMessage"));
    const std::pair<QRadioButton*, std::pair<const char*, int>> options[] = {
        {ui.oneHourOption, {"UpdateLaterOneHour", 14}},
        {ui.oneDayOption, {"UpdateLaterOneDay", 15}},
        {ui.oneWeekOption, {"UpdateLaterOneWeek", 16}},
    };
    for (const auto& [option, labelAndTag] : options) {
        option->setText(Text(labelAndTag.first));
        option->setProperty("tag", labelAndTag.second);
        connect(option, &QRadioButton::clicked, this,
                [this, tag = labelAndTag.second] { handleUpdateLaterButtonClicked(tag); });
    }

    ui.currentProgressCaption->setText(Text("CurrentStepLabel"));
    ui.totalProgressCaption->setText(Text("TotalProgressLabel"));
    for (QProgressBar* bar : {ui.currentProgressBar, ui.totalProgressBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    ui.waitLabel->setText(Text("PleaseWait"));

    for (QPushButton* button : {ui.neverButton, ui.laterButton, ui.nowButton, ui.alertCancelButton, ui.alertOkButton})
        connect(button, &QPushButton::clicked, this,
                [this, button] { handleButtonActions(button->property("tag").toInt()); });
    for (QLabel* label : {ui.currentVersionView, ui.updateNote})
        connect(label, &QLabel::linkActivated, this, &CorvaWindowController::handleLink);

    setupButtons();
    setupAccessibility();
}

void CorvaWindowController::setupAccessibility()
{
    auto& ui = window_->ui();
    ui.logoView->setAccessibleName(kProductName);
    ui.deviceNameField->setAccessibleName(Text("CameraLabel"));
    ui.currentVersionView->setAccessibleName(Text("CurrentVersionLabel"));
    ui.targetVersionField->setAccessibleName(Text("TargetVersionLabel"));
    ui.updateNote->setAccessibleName(Text("UpdateNoteLabel"));
    ui.currentProgressBar->setAccessibleName(Text("CurrentStepLabel"));
    ui.totalProgressBar->setAccessibleName(Text("TotalProgressLabel"));
    ui.waitProgress->setAccessibleName(Text("PleaseWait"));
    ui.alertText->setAccessibleName(Text("PanelTextLabel"));
}

} // namespace corvane::frontend
