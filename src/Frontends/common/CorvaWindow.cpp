#include "Frontends/common/CorvaWindow.h"

#include "ui_CorvaWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>

#include <algorithm>

namespace corvane::frontend {

namespace {

// Dark grey (0.1, 0.1, 0.1) at three quarters opacity.
class DarkeningView final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(0.75);
        painter.fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1.0f));
    }
};

constexpr int kAlertMarginX = 40;
constexpr int kAlertMarginY = 28;
constexpr int kWaitPanelWidth = 320;

bool IsEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool IsUsable(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled();
}

bool IsKeyEvent(const QEvent* event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

bool ClickIfUsable(QAbstractButton* button)
{
    if (!IsUsable(button))
        return false;
    button->click();
    return true;
}

} // namespace

CorvaWindow::CorvaWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::CorvaWindow>()), darkenView_(nullptr)
{
    ui_->setupUi(this);
    darkenView_ = new DarkeningView(ui_->centralWidget);
    darkenView_->setObjectName(QStringLiteral("darkenView"));
    darkenView_->hide();
    ui_->alertPanel->hide();
    ui_->waitPanel->hide();

    // Return presses a focused button only through this window's rules, and
    // a widget that keeps the focus while it is hidden or turned off takes
    // no key at all.
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QPushButton*>(widget))
            button->setAutoDefault(false);
        if (widget->focusPolicy() != Qt::NoFocus)
            widget->installEventFilter(this);
    }

    auto* quit = new QAction(this);
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &CorvaWindow::quitRequested);
    addAction(quit);
}

CorvaWindow::~CorvaWindow() = default;

void CorvaWindow::disableWindowView()
{
    if (isWindowViewDisabled())
        return;
    ui_->centralLayout->addWidget(darkenView_, 0, 0);
    darkenView_->show();
    darkenView_->raise();
    ui_->alertPanel->raise();
    ui_->waitPanel->raise();
    ui_->mainView->setEnabled(false);
}

void CorvaWindow::enableWindowView()
{
    if (!isWindowViewDisabled())
        return;
    ui_->centralLayout->removeWidget(darkenView_);
    darkenView_->hide();
    ui_->mainView->setEnabled(true);
    keepFocusUsable();
}

bool CorvaWindow::isWindowViewDisabled() const
{
    return darkenView_->isVisibleTo(ui_->centralWidget);
}

void CorvaWindow::setCloseGuard(std::function<bool()> guard)
{
    closeGuard_ = std::move(guard);
}

void CorvaWindow::setPageKeys(QPushButton* returnButton, QPushButton* escapeButton)
{
    returnButton_ = returnButton;
    escapeButton_ = escapeButton;
    for (QPushButton* button : {ui_->neverButton, ui_->laterButton, ui_->nowButton})
        button->setDefault(button == returnButton);
    keepFocusUsable();
}

void CorvaWindow::keepFocusUsable()
{
    QWidget* focused = focusWidget();
    if (focused && IsUsable(focused))
        return;
    if (focused)
        focused->clearFocus();
    if (returnButton_ && returnButton_->isVisibleTo(this) && returnButton_->isEnabled())
        returnButton_->setFocus(Qt::OtherFocusReason);
}

bool CorvaWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !IsKeyEvent(event) || IsUsable(widget))
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        widget->clearFocus();
        keyPressEvent(static_cast<QKeyEvent*>(event));
    }
    return true;
}

void CorvaWindow::closeEvent(QCloseEvent* event)
{
    if (closeGuard_ && !closeGuard_()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CorvaWindow::keyPressEvent(QKeyEvent* event)
{
    if (HandlePanelKey(event) || HandlePageKey(event))
        return;
    QMainWindow::keyPressEvent(event);
}

// Enter presses the panel's focused button, or else confirms the panel;
// Escape cancels it (or closes one that has nothing to cancel); the wait
// panel takes no keys.
bool CorvaWindow::HandlePanelKey(QKeyEvent* event)
{
    if (ui_->waitPanel->isVisible())
        return true;
    if (!ui_->alertPanel->isVisible())
        return false;
    if (event->key() == Qt::Key_Escape)
        return ClickIfUsable(ui_->alertCancelButton) || ClickIfUsable(ui_->alertOkButton);
    if (IsEnterKey(event)) {
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
            focused && focused != ui_->alertOkButton && ui_->alertPanel->isAncestorOf(focused))
            return ClickIfUsable(focused);
        return ClickIfUsable(ui_->alertOkButton);
    }
    return false;
}

// Enter presses the focused page button, or else the page's own; Escape the
// page's cancelling button. Keys the page has no usable button for do
// nothing.
bool CorvaWindow::HandlePageKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        ClickIfUsable(escapeButton_);
        return true;
    }
    if (!IsEnterKey(event))
        return false;
    const QList<QPushButton*> buttons{ui_->neverButton, ui_->laterButton, ui_->nowButton};
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && buttons.contains(focused))
        ClickIfUsable(focused);
    else
        ClickIfUsable(returnButton_);
    return true;
}

void CorvaWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FitPanels();
}

// The alert panel covers the window but for a margin that shows the darkened
// view around it; the wait panel is a small box in the middle.
void CorvaWindow::FitPanels()
{
    const QSize area = ui_->centralWidget->size();
    ui_->alertPanel->setFixedSize(std::max(area.width() - 2 * kAlertMarginX, 200),
                                  std::max(area.height() - 2 * kAlertMarginY, 160));
    ui_->waitPanel->setFixedWidth(std::min(kWaitPanelWidth, std::max(area.width() - 2 * kAlertMarginX, 160)));
}

} // namespace corvane::frontend
