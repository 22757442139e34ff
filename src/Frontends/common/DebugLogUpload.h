#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <string>

namespace corvane::frontend {

// The run's log goes to the object store when the window face ends, under a
// key that the store's readers sort by outcome, date, hour and machine.

// Where logs go. A file named s3bucket.txt in the user's documents folder
// sends them to the development bucket instead.
inline constexpr const char* kReleaseLogBucket = "corvane-dfu-debuglogs";
inline constexpr const char* kDevelopmentLogBucket = "corvane-dfu-debuglogs-dev";

// The release bucket, or the development one when the marker file is there.
const char* DebugLogBucket();

// "Success" (0), "Failure" (1), "NeverUpdate" (3), "UpdateLater1Hr" (21),
// "UpdateLater1Day" (22), "UpdateLater1Week" (23), "Unknown" for any other
// exit code.
QString ExitStatusWord(int exitCode);

// A per-machine id in upper-case UUID form, derived from the machine id with
// a keyed hash so that the machine id itself is not revealed. Empty when the
// machine id cannot be read.
QString GetNodeId();

struct DebugLogDestination {
    std::string bucket;
    std::string key;
};

// The bucket and the object key
// "KITE/<status>/<yyyy>/<MM>/<dd>/<HH>/<node>/MAC_<node>_v<version>_<status>_<log file name>",
// the date and hour read from the log file name after its last "_". An empty
// mapped version shows as "(null)"; a log file name without "_" leaves the
// date and hour empty.
DebugLogDestination DebugLogDestinationFor(const QString& logFile, int exitCode, const QString& mappedVersion,
                                           const QString& nodeId);

// How long the upload at exit may take, retries included: the window is
// closed by then and the prompt waits for its process.
inline constexpr std::chrono::seconds kUploadWithin{5};

// The log file's text as it is sent: without the user's name, home folder and
// host name (LogRedaction.h). Nothing when it cannot be read.
std::optional<std::string> LogAsSent(const QString& logFile);

// Uploads the log file as it is sent to its destination for this machine
// within kUploadWithin; true when the store took it.
bool SendDebuglog(const QString& logFile, int exitCode, const QString& mappedVersion);

} // namespace corvane::frontend
