#include "app/about/CorvaAboutWindow.h"

#include "app/CorvaGenUtil.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

const QString kProductName = QStringLiteral("Corva Vista 4K");
const QString kRegionalCompany = QStringLiteral("Corvane Europe GmbH");
const QString kMakerCompany = QStringLiteral("Corvane Inc.");

CorvaAboutWindow* sharedAboutWindow = nullptr;
// Set in event() on activation and cleared in hideEvent(), so a window shown but never activated
// does not count as open.
bool isAboutWindowOpen = false;

} // namespace

CorvaAboutWindow& CorvaAboutWindow::SharedAboutWindow()
{
    // Kept for the life of the process, like the application's other windows.
    if (!sharedAboutWindow)
        sharedAboutWindow = new CorvaAboutWindow;
    return *sharedAboutWindow;
}

void CorvaAboutWindow::ShowAboutWindow()
{
    CorvaAboutWindow& window = SharedAboutWindow();
    // Together these open a hidden window and also bring an already open one to the front.
    window.show();
    window.raise();
    window.activateWindow();
}

bool CorvaAboutWindow::IsAboutWindowOpen()
{
    return isAboutWindowOpen;
}

CorvaAboutWindow::CorvaAboutWindow()
{
    setWindowTitle(kProductName);

    auto* product = new QLabel(kProductName);
    QFont font = product->font();
    font.setBold(true);
    // Scales the default font; for example, a 10-point font becomes 14 points.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    product->setFont(font);

    version_ = new QLabel(QStringLiteral("%1 %2").arg(qtTrId("Version"), CorvaGenUtil::GetBundleVersion()));
    // The year comes from the date when the window is made, so it stays fixed for the life of the
    // shared window.
    copyright_ = new QLabel(QStringLiteral("%1 \u00A9 %2 %3, %4 %5")
                                .arg(qtTrId("Copyright"), QString::number(QDate::currentDate().year()),
                                     kRegionalCompany, kMakerCompany, qtTrId("AllRightsReserved")));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close emits rejected; reject hides the dialog, which triggers hideEvent and clears the open
    // flag.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    for (QLabel* label : {product, version_, copyright_}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    layout->addWidget(buttons);
    // The window takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CorvaAboutWindow::VersionText() const
{
    return version_->text();
}

QString CorvaAboutWindow::CopyrightText() const
{
    return copyright_->text();
}

bool CorvaAboutWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        isAboutWindowOpen = true;
    return QDialog::event(event);
}

void CorvaAboutWindow::hideEvent(QHideEvent* event)
{
    isAboutWindowOpen = false;
    QDialog::hideEvent(event);
}

} // namespace corvane::app
