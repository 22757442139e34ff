/*
 * Drives one console update of a camera through an IUpdateController created by the engine. The
 * expected order is Initialize, which sets up the controller, log sinks and backend.
 * InitializeTasks comes next, choosing image providers, which tasks to write and the listing.
 * ReportListing and/or PerformUpdate follow; PerformUpdate polls the controller about once a
 * second until it returns a result. All state lives in Impl, and the listing it builds is filled
 * in after the update with write counts and the versions read back.
 */
#include "Frontends/common/cliwrapper.h"

#include "Frontends/common/ConsoleLogger.h"
#include "Frontends/common/ConsoleOutput.h"
#include "Frontends/common/JournalLogger.h"
#include "Frontends/common/PrefixedLogProvider.h"
#include "Frontends/common/UpdateInterruption.h"
#include "fwupdate/ErrorCodes.h"
#include "fwupdate/ResourceImageProvider.h"
#include "fwupdate/UpdateDue.h"
#include "platform/clock/Clock.h"
#include "util/TextFileLogProvider.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace corvane::fwupdate::clifrontend {

namespace {

using util::LogLevel;

// One poll a second; the 100 ms checks below split that wait into ten steps.
constexpr std::chrono::nanoseconds kPollInterval{1'000'000'000};
// How often the wait between two polls looks whether the update has ended.
constexpr std::chrono::nanoseconds kEndCheckInterval{100'000'000};

// Waits out the poll interval, but ends as soon as an update that was
// running has ended, so that its end is seen at once and not up to a second
// later. A controller idle from the start gets the whole interval.
void WaitForNextPoll(IUpdateController& controller)
{
    // Sampled once: an update running on entry ends the wait when it finishes, and an idle
    // controller waits all ten 100 ms steps.
    const bool running = !controller.IsIdle();
    for (std::chrono::nanoseconds waited{0}; waited < kPollInterval; waited += kEndCheckInterval) {
        platform::SleepFor(kEndCheckInterval);
        if (running && controller.IsIdle())
            return;
    }
}

std::shared_ptr<util::TextFileLogProvider> CreateFileSink(std::optional<util::OpenedLogFile>& file)
{
    // Throws when no log file was opened; Initialize catches this and goes on without a file sink.
    if (!file)
        throw std::runtime_error("no safe directory for the log file");
    auto sink = std::make_shared<util::TextFileLogProvider>(std::move(*file));
    // Reset after the move, so a second call throws instead of handing on a moved-from file.
    file.reset();
    return sink;
}

// Ends the process at once: the update worker cannot be waited for.
[[noreturn]] void StopNow(int status)
{
    // std::cout is flushed, then every C stream, because _Exit flushes neither.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

std::string UpperCase(std::string text)
{
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

struct cliwrapper::Impl {
    Impl(bool forced, std::optional<util::OpenedLogFile> file, std::string versionText, std::string buildText,
         CliEngine cliEngine)
        : force(forced), logFile(std::move(file)), version(std::move(versionText)), build(std::move(buildText)),
          engine(std::move(cliEngine))
    {
    }

    // When set, EnableTasks enables every task that has both a device and an image, whatever the
    // version relation.
    bool force;
    // With a camera of several: its place and ": ".
    std::string linePrefix;
    // Handed to the file sink by Initialize.
    std::optional<util::OpenedLogFile> logFile;
    // Set only when the file sink was created.
    std::optional<std::string> logFilePath;
    // Rebuilt by ListTasks; PerformUpdate later adds write counts and verified versions to its
    // entries.
    std::vector<TaskListing> listing;
    std::optional<UpdateEnd> updateEnd;
    std::string version;
    std::string build;
    std::unique_ptr<IUpdateController> controller;
    std::shared_ptr<ConsoleLogger> consoleLogger;
    // Read only by Initialize, so AlsoLogToJournal has to come before it.
    bool toJournal = false;
    // Also read by the thread that watches for stop signals.
    std::atomic<util::ILogger*> logger{nullptr};
    CliEngine engine;
    // Warnings about signals go through Log, so they reach the same sinks with the same prefix.
    // StopNow never returns.
    UpdateInterruption interruption{[this](LogLevel level, const std::string& text) { Log(text, level); }, StopNow};

    void Log(const std::string& text, LogLevel level) const
    {
        // Loaded once, so one call uses one logger even if another thread clears the pointer
        // meanwhile.
        if (util::ILogger* sink = logger)
            sink->Log(level, text);
        else
            WriteConsoleLine(linePrefix + getPrefixFromLogLevel(level) + text);
    }

    void SetImageProvider();
    void EnableTasks();
    void ListTasks();
    static std::optional<TaskLeftOut> LeftOut(const TaskListing& task);
    // Into the listing, once the update has ended.
    void CollectWriteCounts();
    void CollectVerifiedVersions();
    void ReportIncomplete() const;
    // A camera's progress among others' lines: one line for each tenth of
    // the current operation, nothing while the camera is verified.
    void ShowProgressLine(int& shown) const;
    // What the camera reports after the update, when any version was read.
    void ReportVersionsAfter(bool success) const;
};

cliwrapper::cliwrapper(std::optional<util::OpenedLogFile> logFile, std::string version, std::string build, bool force,
                       CliEngine engine)
    : impl_(std::make_unique<Impl>(force, std::move(logFile), std::move(version), std::move(build), std::move(engine)))
{
}

cliwrapper::~cliwrapper()
{
    // The logger pointer is cleared before the controller that supplied it is destroyed, so a late
    // signal logs to the console instead.
    impl_->consoleLogger.reset();
    impl_->logger = nullptr;
    impl_->controller.reset();
}

void cliwrapper::AlsoLogToJournal()
{
    impl_->toJournal = true;
}

bool cliwrapper::Initialize()
{
    Impl& d = *impl_;
    // Cleared first, so a repeated Initialize logs to the console until the new sinks are in
    // place.
    d.logger = nullptr;
    d.consoleLogger.reset();
    d.controller = d.engine.createController();
    assert(d.controller != nullptr && "controller_ != nullptr");

    // A controller with no PnP provider or no logger ends Initialize with false before any sink is
    // added.
    if (!d.controller->GetPnpProvider()) {
        WriteConsoleLine("ERROR: Update controller was unable to provide PnP monitoring.");
        return false;
    }
    util::ILogger* logger = d.controller->GetLogger();
    if (!logger) {
        WriteConsoleLine("ERROR: Unable to obtain logger.");
        return false;
    }
    // The console sink takes the place prefix as it is now, so SetCameraPlace has to come first.
    d.consoleLogger = std::make_shared<ConsoleLogger>(static_cast<int>(LogLevel::Info), d.linePrefix);
    logger->AddLogProvider(d.consoleLogger);
    if (d.toJournal)
        logger->AddLogProvider(std::make_shared<JournalLogger>(static_cast<int>(LogLevel::Info)));
    try {
        const auto fileSink = CreateFileSink(d.logFile);
        d.logFilePath = fileSink->GetFileName();
        // With a place prefix, the file sink is wrapped so each file line carries the place too.
        if (d.linePrefix.empty())
            logger->AddLogProvider(fileSink);
        else
            logger->AddLogProvider(std::make_shared<PrefixedLogProvider>(d.linePrefix, fileSink));
    } catch (const std::runtime_error& error) {
        // Without a log file the run goes on, logging to the console (and the journal when asked).
        WriteConsoleLine(std::string("ERROR: Unable to create text file logger: ") + error.what());
    }
    // Shown to the signal watcher with its sinks in place: the sink list is
    // not changed while others log.
    d.logger = logger;

    // Logged after the logger is published, so the banner reaches every sink.
    d.Log(CliBanner(d.version, d.build), LogLevel::Info);
    if (d.force)
        d.Log("Performing force update.", LogLevel::Info);
    // A backend that fails to register still leaves the sinks and the banner in place.
    if (!d.engine.registerBackend(*d.controller)) {
        d.Log("ERROR: Unable to register backend.\n", LogLevel::Info);
        return false;
    }
    return true;
}

void cliwrapper::SetCameraPlace(std::string place)
{
    impl_->linePrefix = std::move(place) + ": ";
}

void cliwrapper::InitializeTasks()
{
    // Image providers are set before EnableTasks reads each task's image. ListTasks runs last so
    // the listing shows the enabled state just set.
    impl_->SetImageProvider();
    impl_->EnableTasks();
    impl_->ListTasks();
}

void cliwrapper::Impl::SetImageProvider()
{
    for (const IUpdateTask* task : controller->GetTasks()) {
        const std::string id = task->GetId();
        // Each image provider gets the upper-case task id, so "video" gives "VIDEO".
        controller->SetTaskImageProvider(id, std::make_unique<ResourceImageProvider>(UpperCase(id)));
    }
}

void cliwrapper::Impl::EnableTasks()
{
    for (const IUpdateTask* task : controller->GetTasks()) {
        const std::string id = task->GetId();
        const DeviceInfo device = task->GetDeviceInfo(false);
        const ImageInfo image = task->GetImageInfo();
        bool enable = false;
        // A task whose device or image is missing stays disabled, even with force.
        if (device.present && image.present) {
            assert(task->GetVersionComparator() && "compare");
            // A camera in recovery is always written, whatever its version bytes say.
            enable = IsUpdateDue(*task, device, image) || force;
        }
        // Every task is set explicitly, so an earlier enable is cleared when the task is no longer
        // due.
        controller->SetTaskEnabled(id, enable);
    }
}

void cliwrapper::Impl::ListTasks()
{
    // Cleared so that a repeated call does not append a second copy of each task.
    listing.clear();
    Log("Tasks:\n", LogLevel::Info);
    for (const IUpdateTask* task : controller->GetTasks()) {
        const std::string id = task->GetId();
        const DeviceInfo device = task->GetDeviceInfo(false);
        const ImageInfo image = task->GetImageInfo();
        TaskListing& listed = listing.emplace_back();
        listed.id = id;
        listed.name = task->GetName();
        listed.enabled = controller->IsTaskEnabled(id);
        listed.devicePresent = device.present;
        // An empty version string stays absent, and LeftOut then counts the versions as
        // unreadable.
        if (device.present && !device.version.empty())
            listed.deviceVersion = device.version;
        if (image.present && !image.version.empty())
            listed.imageVersion = image.version;
        Log("  " + id, LogLevel::Info);
        Log(std::string("    Enabled: ") + (listed.enabled ? "yes" : "no"), LogLevel::Info);
        Log("    Device: " + (device.present ? device.name + "\tVersion: " + device.version : "(none)"),
            LogLevel::Info);
        Log("    Image: " + (image.present ? image.name + "\tTarget Version: " + image.version : "(none)"),
            LogLevel::Info);
        if (device.present && image.present) {
            const VersionComparator compare = task->GetVersionComparator();
            assert(compare && "compare");
            const VersionRelation relation = compare(device.version, image.version);
            Log(std::string("    => ") + GetVersionRelationString(relation) + "\n", LogLevel::Info);
            // The relation is stored only when both versions are non-empty; otherwise it keeps the
            // listing's default.
            if (listed.deviceVersion && listed.imageVersion)
                listed.relation = relation;
        }
        listed.leftOut = LeftOut(listed);
    }
}

std::optional<TaskLeftOut> cliwrapper::Impl::LeftOut(const TaskListing& task)
{
    // Only a present device on a disabled task counts. No image version gives ImageUnusable, and
    // an empty device version or an Unknown relation gives VersionsUnreadable. A known relation of
    // TargetSame or TargetOlder gives nothing, since the task is simply not due.
    if (!task.devicePresent || task.enabled)
        return std::nullopt;
    if (!task.imageVersion)
        return TaskLeftOut::ImageUnusable;
    if (!task.deviceVersion || task.relation == VersionRelation::Unknown)
        return TaskLeftOut::VersionsUnreadable;
    return std::nullopt;
}

void cliwrapper::Impl::CollectWriteCounts()
{
    for (const IUpdateTask* task : controller->GetTasks()) {
        // Matched by id; a task missing from the listing is skipped.
        const auto listed = std::find_if(listing.begin(), listing.end(),
                                         [id = task->GetId()](const TaskListing& entry) { return entry.id == id; });
        if (listed != listing.end())
            listed->writeCounts = task->GetWriteCounts();
    }
}

void cliwrapper::Impl::CollectVerifiedVersions()
{
    // Only the last pass's read-back versions are kept.
    const auto passes = controller->GetUpdatePasses();
    if (passes.empty())
        return;
    for (const auto& [id, version] : passes.back().versionsAfter) {
        const auto listed =
            std::find_if(listing.begin(), listing.end(), [&id](const TaskListing& entry) { return entry.id == id; });
        if (listed != listing.end())
            listed->verifiedVersion = version;
    }
}

void cliwrapper::Impl::ReportVersionsAfter(bool success) const
{
    std::string reports;
    std::string expected;
    for (const TaskListing& task : listing) {
        if (!task.verifiedVersion)
            continue;
        // Joined with " and ", for example "VIDEO 2.5.4660 and EEPROM 1.5".
        reports += (reports.empty() ? "" : " and ") + UpperCase(task.id) + " " + *task.verifiedVersion;
        // Only versions that differ from the image's are listed as expected.
        if (task.imageVersion && *task.imageVersion != *task.verifiedVersion)
            expected += (expected.empty() ? "" : " and ") + UpperCase(task.id) + " " + *task.imageVersion;
    }
    if (reports.empty())
        return;
    // After a success the reported versions are logged at Info even if they differ. After a
    // failure with no mismatch they are logged at Error without a "not ..." part.
    if (success || expected.empty())
        Log("The camera now reports " + reports + ".", success ? LogLevel::Info : LogLevel::Error);
    else
        Log("The camera now reports " + reports + ", not " + expected + " as written.", LogLevel::Error);
}

// The tasks that ran succeeded, but the camera is not current.
void cliwrapper::Impl::ReportIncomplete() const
{
    // Comma-joined ids of the tasks that LeftOut marked.
    std::string leftOut;
    for (const TaskListing& task : listing) {
        if (task.leftOut)
            leftOut += (leftOut.empty() ? "" : ", ") + task.id;
    }
    if (!leftOut.empty())
        Log("Update incomplete: left out " + leftOut + ".", LogLevel::Error);
}

void cliwrapper::ReportListing(bool listingOnly)
{
    const Impl& d = *impl_;
    // A listing-only run warns, and an update run reports an error, for the same left-out task.
    const LogLevel level = listingOnly ? LogLevel::Warning : LogLevel::Error;
    bool cameraFound = false;
    for (const TaskListing& task : d.listing) {
        // True once any task has seen its device.
        cameraFound = cameraFound || task.devicePresent;
        if (!task.leftOut)
            continue;
        const std::string reason = *task.leftOut == TaskLeftOut::VersionsUnreadable
                                       ? "the camera's version could not be read, so it is not known whether it needs "
                                         "the image; --force updates it anyway."
                                       : "its firmware image cannot be used (the lines above say why); reinstall the "
                                         "updater.";
        d.Log("Task " + task.id + (listingOnly ? " cannot be updated: " : " was left out of the update: ") + reason,
              level);
    }
    if (!cameraFound)
        d.Log("No camera found.", LogLevel::Info);
}

int cliwrapper::PerformUpdate()
{
    Impl& d = *impl_;
    assert(d.controller != nullptr && "controller_ != nullptr");
    IUpdateController& controller = *d.controller;

    // A refusal before the start records Refused and returns 1.
    if (!controller.CanPerformUpdate()) {
        d.updateEnd = UpdateEnd::Refused;
        d.Log("ERROR: Unable to start update. ", LogLevel::Info);
        // Worded as fleet logs have always had it; scripts match on it.
        if (controller.GetErrorCode() == kErrorHostBatteryLevel)
            d.Log("ERROR: Host need to be corrected to piwer source before performing the update.", LogLevel::Error);
        return 1;
    }
    d.Log("Starting update ...", LogLevel::Info);
    // Marked before StartUpdate, so a signal while it starts is treated as during an update; this
    // is undone if the start fails.
    d.interruption.UpdateStarting();
    if (!controller.StartUpdate()) {
        d.interruption.UpdateEnded();
        d.Log("ERROR: Unable to start update.", LogLevel::Info);
        // No enabled task means nothing to do, so the run returns 2 rather than 1.
        const bool nothingEnabled = controller.GetErrorCode() == kErrorNoEnabledUpdates;
        d.updateEnd = nothingEnabled ? UpdateEnd::NothingEnabled : UpdateEnd::Refused;
        return nothingEnabled ? 2 : 1;
    }
    d.Log("Update started.", LogLevel::Info);

    // -1, so the first progress value, even 0, is shown.
    int shown = -1;
    bool verifying = false;
    for (;;) {
        bool success = false;
        // Returns true once the update has ended, with success through the out parameter.
        if (controller.GetUpdateResult(success)) {
            // Marked ended first, so any later signal stops at once.
            d.interruption.UpdateEnded();
            d.updateEnd = success ? UpdateEnd::Succeeded : UpdateEnd::Failed;
            d.CollectWriteCounts();
            d.CollectVerifiedVersions();
            // Ends the line of verifying dots before the result is logged.
            if (verifying)
                WriteConsoleProgress('\n');
            if (success) {
                d.Log("Update successful.", LogLevel::Info);
                d.ReportVersionsAfter(true);
                // Only after a success, since tasks left out make the update incomplete even
                // though what ran worked.
                d.ReportIncomplete();
                return 0;
            }
            d.Log("ERROR: Update failed.", LogLevel::Error);
            d.ReportVersionsAfter(false);
            return 1;
        }
        // With a place prefix, several cameras share the console, so progress comes as whole lines
        // rather than dots.
        if (!d.linePrefix.empty()) {
            d.ShowProgressLine(shown);
        } else if (controller.GetRunPhase() == RunPhase::Verifying) {
            // One dot a second while the camera restarts and is read again.
            if (!verifying)
                d.Log("Verifying the update: waiting for the camera to come back ...", LogLevel::Info);
            verifying = true;
            WriteConsoleProgress('.');
        } else {
            if (verifying)
                WriteConsoleProgress('\n');
            verifying = false;
            // A negative value means no progress is known. Each change prints one dot, so readings
            // of 0, 5, 5 and 40 give three dots.
            const int progress = controller.GetCurrentOperationProgress();
            if (progress >= 0 && progress != shown) {
                // Flushed, so that a terminal shows the progress as it happens.
                WriteConsoleProgress('.');
                shown = progress;
            }
            if (shown == 100)
                WriteConsoleProgress('\n');
        }
        // Ends early when the update finishes, so its result is seen without waiting out the
        // second.
        WaitForNextPoll(controller);
    }
}

void cliwrapper::Impl::ShowProgressLine(int& shown) const
{
    // Verifying is skipped because the camera is restarting and reports no operation progress.
    if (controller->GetRunPhase() == RunPhase::Verifying)
        return;
    const int progress = controller->GetCurrentOperationProgress();
    // Compared by tenths: with shown at 37, a reading of 39 (tenth 3) prints nothing, and 41
    // prints.
    if (progress < 0 || (shown >= 0 && progress / 10 == shown / 10))
        return;
    shown = progress;
    // Rounded down to the tenth, so 41 prints "Progress: 40%".
    WriteConsoleLine(linePrefix + "Progress: " + std::to_string(progress / 10 * 10) + "%");
}

void cliwrapper::Log(std::string text)
{
    impl_->Log(text, LogLevel::Info);
}

void cliwrapper::Interrupt(int signal)
{
    // Called from the signal watcher's thread, and handled as UpdateInterruption decides.
    impl_->interruption.OnSignal(signal);
}

std::optional<UpdateEnd> cliwrapper::GetUpdateEnd() const
{
    return impl_->updateEnd;
}

const std::vector<TaskListing>& cliwrapper::GetListing() const
{
    return impl_->listing;
}

std::vector<UpdatePass> cliwrapper::GetUpdatePasses() const
{
    // Before Initialize there is no controller, and no passes are returned.
    return impl_->controller ? impl_->controller->GetUpdatePasses() : std::vector<UpdatePass>{};
}

int cliwrapper::GetErrorCode() const
{
    // kNoError is returned before a controller exists.
    return impl_->controller ? impl_->controller->GetErrorCode() : kNoError;
}

const std::optional<std::string>& cliwrapper::GetLogFilePath() const
{
    return impl_->logFilePath;
}

std::string CliBanner(const std::string& version, const std::string& build)
{
    // The two leading newlines set the banner apart from earlier lines in the same output.
    return "\n\n>>>> Corva Firmware Update Tool (CLI mode) version:" + version + "(" + build + ")";
}

const char* GetVersionRelationString(VersionRelation relation)
{
    switch (relation) {
    case VersionRelation::Unknown:
        return "Source or target version unknown";
    case VersionRelation::TargetNewer:
        return "Target version newer than current";
    case VersionRelation::TargetSame:
        return "Target version same as current";
    case VersionRelation::TargetOlder:
        return "Target version older than current";
    }
    // A value outside the four enumerators throws std::invalid_argument.
    throw std::invalid_argument("Unknown enum value");
}

} // namespace corvane::fwupdate::clifrontend
