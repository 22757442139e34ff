/*
 * Runs the console face on every attached camera at once. RunAllCameras surveys the cameras and
 * starts one thread per camera. On each thread, RunCamera builds its own wrapper under a host
 * scoped to that camera's place, uses the camera, and leaves a CameraEnd in that camera's slot.
 * RunningCameras holds the live wrappers so the stop-signal watcher can interrupt them all under
 * one mutex. Once every thread has joined, the main thread decides each outcome, writes one
 * summary line per camera through RunLog, and returns SumOutcomes' status, or the JSON document's
 * end status with --json.
 */
#include "Frontends/common/AllCamerasRun.h"

#include "Frontends/common/CameraChoice.h"
#include "Frontends/common/CameraRun.h"
#include "Frontends/common/CameraSurvey.h"
#include "Frontends/common/ConsoleLogger.h"
#include "Frontends/common/ConsoleOutput.h"
#include "Frontends/common/JsonRun.h"
#include "Frontends/common/RunOutcome.h"
#include "Frontends/common/UpdateRecord.h"
#include "Frontends/common/cliwrapper.h"
#include "app/CommandLineLogFile.h"
#include "fwupdate/ErrorCodes.h"
#include "platform/signals/StopSignals.h"
#include "platform/usb/PlaceHost.h"
#include "platform/usb/UsbHost.h"
#include "util/TextFileLogProvider.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvane::fwupdate::clifrontend {

namespace {

// What one camera's run left for the summary and the document.
struct CameraEnd {
    RunFacts facts;
    CameraRunReport report;
};

// The wrappers of the cameras still running, for the stop signals.
class RunningCameras {
public:
    void Add(std::size_t index, cliwrapper* wrapper)
    {
        std::lock_guard lock(mutex_);
        // Only ever grows, so other cameras' slots keep their pointers; threads may register in
        // any order, for example index 3 before index 1, and the null slots left meanwhile are
        // skipped by Interrupt.
        running_.resize(std::max(running_.size(), index + 1));
        running_[index] = wrapper;
    }

    void Remove(std::size_t index)
    {
        std::lock_guard lock(mutex_);
        // Cleared before the wrapper, a local of RunCamera, is destroyed, so no signal reaches it
        // afterwards; relies on Add having sized the vector for this index.
        running_[index] = nullptr;
    }

    void Interrupt(int signal)
    {
        std::lock_guard lock(mutex_);
        // The lock is held across every Interrupt call, so Remove cannot return while its wrapper
        // is being interrupted.
        for (cliwrapper* wrapper : running_) {
            if (wrapper)
                wrapper->Interrupt(signal);
        }
    }

private:
    std::mutex mutex_;
    std::vector<cliwrapper*> running_;
};

// One camera, on its own thread, seeing that camera alone: its wrapper is
// made and goes there, with the controller and its worker.
CameraEnd RunCamera(const ConsoleRunOptions& options, const CameraFound& camera, std::size_t index,
                    const std::shared_ptr<platform::usb::IUsbHost>& host, RunningCameras& running)
{
    // The scope makes this place host the thread's host, so every USB question the wrapper asks on
    // this thread finds this one camera.
    const auto place = std::make_shared<platform::usb::PlaceHost>(host, camera.locationId);
    const platform::usb::ThreadHostScope scope(place);
    cliwrapper wrapper(app::CommandLineLogFile(), options.version, options.build, options.force);
    wrapper.SetCameraPlace(CameraPlaceText(camera));
    if (!options.listingOnly)
        wrapper.AlsoLogToJournal();
    running.Add(index, &wrapper);
    // Stays SetupFailed when Initialize fails; otherwise UseCamera's answer replaces it, nullopt
    // unless the camera was refused.
    std::optional<RunReason> stoppedBy = RunReason::SetupFailed;
    if (wrapper.Initialize())
        stoppedBy = UseCamera(wrapper, options.listingOnly, place.get(), [] {});
    else
        wrapper.Log("Error while intializing update controller");
    running.Remove(index);

    CameraEnd end;
    end.facts = FactsOf(wrapper, options.listingOnly, stoppedBy);
    // Each camera's outcome leaves console failure out; the whole run's console failure goes to
    // SumOutcomes once at the end.
    end.facts.consoleFailed = false;
    if (!options.listingOnly)
        RecordUpdate({"console", options.version, camera, end.facts.tasks, DecideOutcome(end.facts)});
    end.report.tasks = wrapper.GetListing();
    end.report.passes = wrapper.GetUpdatePasses();
    // True only when the update ended Succeeded; a listing or failed update gives false.
    end.report.verified = wrapper.GetUpdateEnd() == UpdateEnd::Succeeded;
    return end;
}

// The run's own lines, on the console and in the log file, around the
// cameras' lines: the banner that opens the run (each camera's own banner
// carries its place) and the summary.
class RunLog {
public:
    // With no log file, Log writes to the console alone and Path gives nullopt.
    explicit RunLog(std::optional<util::OpenedLogFile> file)
    {
        if (file)
            file_ = std::make_shared<util::TextFileLogProvider>(std::move(*file));
    }

    // onConsole false writes to the file only, as for the run's banner.
    void Log(util::LogLevel level, const std::string& text, bool onConsole = true)
    {
        if (onConsole)
            WriteConsoleLine(getPrefixFromLogLevel(level) + text);
        if (file_)
            file_->Log(level, text);
    }

    std::optional<std::string> Path() const
    {
        return file_ ? std::optional<std::string>(file_->GetFileName()) : std::nullopt;
    }

private:
    std::shared_ptr<util::TextFileLogProvider> file_;
};

// For example, a failed camera at 1-4.2 with error code 7 gives "usb-1-4.2: <reason name> (error
// 7)."; the code is added only when the exit status is 1.
std::string SummaryLine(const CameraFound& camera, const RunOutcome& outcome)
{
    std::string line = CameraPlaceText(camera) + ": " + ReasonName(outcome.reason);
    if (outcome.exitStatus == 1 && outcome.errorCode != kNoError)
        line += " (error " + std::to_string(outcome.errorCode) + ")";
    return line + ".";
}

} // namespace

int RunAllCameras(const ConsoleRunOptions& options)
{
    std::optional<JsonRun> document;
    if (options.json)
        document.emplace(options.version, options.build, options.listingOnly, options.force,
                         options.streams.outputOpen);
    SetConsoleStreams(options.streams, options.json);

    RunLog log(app::CommandLineLogFile());
    log.Log(util::LogLevel::Info, CliBanner(options.version, options.build), false);
    // No survey or thread is started; the document, if any, ends with no cameras and no reports.
    if (const auto failure = platform::usb::Host()->SetupFailure()) {
        log.Log(util::LogLevel::Error, *failure);
        const RunOutcome outcome{1, RunReason::SetupFailed, kErrorSetupFailed};
        return document ? document->EndAllCameras({}, {}, outcome, log.Path()) : outcome.exitStatus;
    }
    const std::vector<CameraFound> cameras = SurveyCameras();
    // The empty case is logged only after the threads' block, where nothing has run.
    if (!cameras.empty())
        log.Log(util::LogLevel::Info, "Every camera, side by side: " + CamerasText(cameras) + ".");
    RunningCameras running;
    // Declared after running, so it is destroyed first and no signal reaches a destroyed
    // RunningCameras.
    const platform::StopSignalWatcher signals([&running](int signal) { running.Interrupt(signal); });
    // Sized before any thread starts, so each thread writes only its own slot and the vector never
    // reallocates under them.
    std::vector<CameraEnd> ends(cameras.size());
    {
        const auto host = platform::usb::Host();
        // Each jthread joins when this block ends, so every slot of ends is filled before the loop
        // below reads it.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < cameras.size(); ++i)
            threads.emplace_back([&, i] { ends[i] = RunCamera(options, cameras[i], i, host, running); });
    }

    if (cameras.empty())
        log.Log(util::LogLevel::Info, "No camera found.");
    std::vector<RunOutcome> outcomes;
    std::vector<CameraRunReport> reports;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        CameraEnd& end = ends[i];
        // Outcomes are decided here, on the main thread, after every camera's thread has ended.
        end.report.outcome = DecideOutcome(end.facts);
        end.report.errorDescription = DescribeOutcome(end.report.outcome);
        log.Log(end.report.outcome.exitStatus == 1 ? util::LogLevel::Error : util::LogLevel::Info,
                SummaryLine(cameras[i], end.report.outcome));
        outcomes.push_back(end.report.outcome);
        reports.push_back(std::move(end.report));
    }
    const RunOutcome outcome = SumOutcomes(outcomes, options.listingOnly, ConsoleWriteFailed());
    return document ? document->EndAllCameras(cameras, std::move(reports), outcome, log.Path()) : outcome.exitStatus;
}

} // namespace corvane::fwupdate::clifrontend
