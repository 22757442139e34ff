/*
 * Places the window face's per-run log files under the XDG state folder and names them by the
 * run's local time.
 */
#include "Frontends/common/WindowLogFile.h"

#include "app/CommandLineLogFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace corvane::frontend {

QString WindowLogDirectory()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // isAbsolutePath is false for an empty or relative value, and both use the home fallback.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/CorvaneDFU"));
}

void CreateWindowLogDirectory(const QString& dir)
{
    app::CreatePrivateDirectories(QFile::encodeName(dir).toStdString());
}

QString WindowLogFilePath(const QString& dir, const QString& bundleName, const QDateTime& localNow)
{
    // The C locale keeps the digits ASCII whatever the user's locale, so the upload can parse the
    // stamp back.
    const QString stamp = QLocale::c().toString(localNow.toLocalTime(), QStringLiteral("yyyyMMdd'at'HHmmss"));
    return QStringLiteral("%1/%2_%3.log").arg(dir, bundleName, stamp);
}

} // namespace corvane::frontend
