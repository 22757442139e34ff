#pragma once

#include "fwupdate/IUpdateController.h"
#include "fwupdate/Records.h"
#include "util/TextFileLogProvider.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::clifrontend {

// What the wrapper takes from the engine: the controller and the
// registration of the camera tasks. Tests hand in their own.
struct CliEngine {
    std::function<std::unique_ptr<IUpdateController>()> createController;
    std::function<bool(IUpdateController&)> registerBackend;
};

// Why a task whose camera was found was left out of the update.
enum class TaskLeftOut {
    // The camera's version could not be read (or compared), so whether it
    // needs the image is not known.
    VersionsUnreadable,
    // The image is missing, empty, damaged, unlisted or has no version.
    ImageUnusable,
};

// One task as the listing showed it; the versions only where they are known,
// and their relation only where both are.
struct TaskListing {
    std::string id;
    std::string name;
    bool enabled = false;
    bool devicePresent = false;
    std::optional<std::string> deviceVersion;
    std::optional<std::string> imageVersion;
    std::optional<VersionRelation> relation;
    std::optional<TaskLeftOut> leftOut;
    // What the update wrote, from a task that counts it; set when the
    // update has ended.
    std::optional<WriteCounts> writeCounts;
    // The version the camera reported once back from the update's restart;
    // absent when it was not read.
    std::optional<std::string> verifiedVersion;
};

// How PerformUpdate ended.
enum class UpdateEnd {
    Succeeded,
    Failed,
    // Not started: the host's power, several cameras, a task that cannot
    // update now.
    Refused,
    NothingEnabled,
};

// The unattended front end: prepares the controller with a console and a file
// log, lists the tasks with their versions and runs the update to its end,
// showing a dot whenever the current operation's progress changes.
class cliwrapper {
public:
    // On the real engine. Without a log file (no safe place for it) the run
    // goes on with the console alone.
    cliwrapper(std::optional<util::OpenedLogFile> logFile, std::string version, std::string build, bool force);
    cliwrapper(std::optional<util::OpenedLogFile> logFile, std::string version, std::string build, bool force,
               CliEngine engine);
    // Lets go of the console sink, then of the controller, which waits for a
    // running update.
    ~cliwrapper();
    cliwrapper(const cliwrapper&) = delete;
    cliwrapper& operator=(const cliwrapper&) = delete;

    // Before Initialize: the run is that of the camera at `place`, one of
    // several run side by side. Its console and log lines begin with the
    // place, and its progress is shown as lines of its own.
    void SetCameraPlace(std::string place);
    // True when the controller is ready with the tasks registered; what went
    // wrong is on the console.
    bool Initialize();
    // Attaches the image sources, enables the tasks that need an update (all
    // with known versions when forced) and lists them. After Initialize.
    void InitializeTasks();
    // One console line for each task left out of the update (an error, or
    // a warning for a listing), and "No camera found." when no task found
    // its camera. After InitializeTasks.
    void ReportListing(bool listingOnly);
    // Runs the update to its end: 0 succeeded, 1 failed or refused, 2 no task
    // to update. After Initialize.
    int PerformUpdate();
    // How the last PerformUpdate ended; absent before one.
    std::optional<UpdateEnd> GetUpdateEnd() const;
    // One informational log line; on the console alone when initialisation
    // stopped before there was a logger.
    void Log(std::string text);
    // Before Initialize: the console's lines go to the system journal too.
    void AlsoLogToJournal();
    // A stop signal, from the thread that watches for them: while the update
    // runs the first one is logged and the update goes on, a second one ends
    // the process with 1; otherwise the first one does (see
    // UpdateInterruption).
    void Interrupt(int signal);

    // The tasks as InitializeTasks listed them, with what the update wrote
    // and what the camera reported after it.
    const std::vector<TaskListing>& GetListing() const;
    // The update's passes, once it has ended: the tasks each ran and the
    // versions after it.
    std::vector<UpdatePass> GetUpdatePasses() const;
    // The controller's error code; kNoError before there is one.
    int GetErrorCode() const;
    // Where the run's log goes, when it has a log file.
    const std::optional<std::string>& GetLogFilePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The line that opens a run in the log: two line breaks, then the program
// and its version.
std::string CliBanner(const std::string& version, const std::string& build);

// The listing's text for a relation. Throws std::invalid_argument for a
// value outside the enumeration.
const char* GetVersionRelationString(VersionRelation relation);

} // namespace corvane::fwupdate::clifrontend
