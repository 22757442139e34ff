#pragma once

#include "platform/files/StandardStreams.h"

#include <string>

namespace corvane::fwupdate::clifrontend {

// What became of the console's writes in a console run. A console that
// cannot be written (a full disk, a reader gone, a closed stream) is said
// once on standard error, never stops an update, and makes a run that
// would have ended well end with 1.

// Where the console goes; set once at the start of a console run, before
// any other thread writes. Standard output unless `onStandardError`.
void SetConsoleStreams(const platform::StandardStreams& streams, bool onStandardError);

// One whole line on the console, under the console lock, flushed and
// checked.
void WriteConsoleLine(const std::string& line);
// The progress dot, or a line break after the last dot.
void WriteConsoleProgress(char mark);

// Whether a console write failed in this run.
bool ConsoleWriteFailed();

// Says on standard error, once for each thing, that `what` could not be
// written, with the reason of `error` (an errno value).
void ReportOutputFailure(const std::string& what, int error);

} // namespace corvane::fwupdate::clifrontend
