#pragma once

#include <QDateTime>
#include <QString>

namespace corvane::frontend {

// Where the window face writes the log of each run. The upload reads the date
// and hour of the run back out of the file name, so its shape is fixed.

// $XDG_STATE_HOME/CorvaneDFU; ~/.local/state stands in for an unset, empty or
// relative XDG_STATE_HOME.
QString WindowLogDirectory();

// Creates the folder and its missing parents with mode 0700. Failures are not
// reported: the log sink then fails to open its file and says so.
void CreateWindowLogDirectory(const QString& dir);

// "<dir>/<bundleName>_<yyyyMMdd'at'HHmmss>.log" in local time.
QString WindowLogFilePath(const QString& dir, const QString& bundleName, const QDateTime& localNow);

} // namespace corvane::frontend
