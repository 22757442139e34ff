#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

namespace Ui {
class CorvaWindow;
}

namespace corvane::frontend {

// The main window: the widgets of its form, and a darkening view that covers
// the main view while a panel is open over it.
class CorvaWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit CorvaWindow(QWidget* parent = nullptr);
    ~CorvaWindow() override;

    Ui::CorvaWindow& ui() const { return *ui_; }

    // Lays the darkening view over the main view, which then takes no input;
    // the panels stay above it.
    void disableWindowView();
    void enableWindowView();
    bool isWindowViewDisabled() const;

    // Asked whenever the window is about to close; it stays open on false.
    void setCloseGuard(std::function<bool()> guard);

    // The page button Return presses (drawn as the default one) and the one
    // Escape presses; null for none. A key presses a button only while it is
    // visible and enabled.
    void setPageKeys(QPushButton* returnButton, QPushButton* escapeButton);

    // Moves the keyboard focus off a widget that was hidden or turned off:
    // to the page's Return button when it can be pressed, or else to the
    // window itself, where keys reach the page's own handling.
    void keepFocusUsable();

signals:
    // The user asked to quit the application (the platform's quit keys).
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitPanels();
    bool HandlePanelKey(QKeyEvent* event);
    bool HandlePageKey(QKeyEvent* event);

    std::unique_ptr<Ui::CorvaWindow> ui_;
    QWidget* darkenView_;
    std::function<bool()> closeGuard_;
    QPointer<QPushButton> returnButton_;
    QPointer<QPushButton> escapeButton_;
};

} // namespace corvane::frontend
