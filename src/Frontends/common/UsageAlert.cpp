/*
 * Shows the usage text in a modal message box, creating a QApplication only when none exists.
 */
#include "Frontends/common/WindowFace.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <memory>

namespace corvane::frontend {

void ShowUsageAlert(int argc, char* argv[], const std::string& usage)
{
    std::unique_ptr<QApplication> application;
    // application is declared before alert, so the box is destroyed first; an application made
    // here ends when the function returns.
    if (!QApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);
    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    alert.setText(QString::fromStdString(usage));
    alert.exec();
}

} // namespace corvane::frontend
