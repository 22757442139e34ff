#pragma once

#include <QDialog>

class QLabel;

namespace corvane::app {

// The About window: product name, version and copyright line. There is one
// for the whole process, made on first use and kept; it counts as open from
// the moment it becomes the active window until it is hidden.
class CorvaAboutWindow final : public QDialog {
public:
    static CorvaAboutWindow& SharedAboutWindow();
    // Shows the shared window and brings it to the front.
    static void ShowAboutWindow();
    static bool IsAboutWindowOpen();

    QString VersionText() const;
    QString CopyrightText() const;

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CorvaAboutWindow();

    QLabel* version_;
    QLabel* copyright_;
};

} // namespace corvane::app
