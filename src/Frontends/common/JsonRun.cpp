/*
 * Gathers a --json console run's report as the run goes and writes it once, at the end. The
 * constructor fills the header fields, and SurveyCameras merges the cameras attached at each call
 * into the report's list by location. One of the three End variants then fills in the tasks,
 * passes or per-camera runs and hands over to Write. Write adds the outcome, its English text and
 * the absolute log path, and renders the document through the reserved output.
 */
#include "Frontends/common/JsonRun.h"

#include "Frontends/common/ConsoleOutput.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "Frontends/common/Models/LocalizedString.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace corvane::fwupdate::clifrontend {

JsonRun::JsonRun(std::string version, std::string build, bool listingOnly, bool force, bool outputOpen)
    : outputOpen_(outputOpen)
{
    report_.version = std::move(version);
    report_.build = std::move(build);
    report_.listingOnly = listingOnly;
    report_.force = force;
}

void JsonRun::SurveyCameras()
{
    // Merging rather than replacing keeps a camera seen on an earlier survey, so one that is gone
    // by the end is still listed.
    MergeCameras(report_.cameras, clifrontend::SurveyCameras());
}

int JsonRun::End(const cliwrapper& wrapper, const RunOutcome& outcome)
{
    report_.tasks = wrapper.GetListing();
    report_.passes = wrapper.GetUpdatePasses();
    // Any update end other than Succeeded leaves verified false.
    report_.verified = wrapper.GetUpdateEnd() == UpdateEnd::Succeeded;
    return Write(outcome, wrapper.GetLogFilePath());
}

int JsonRun::EndAllCameras(std::vector<CameraFound> cameras, std::vector<CameraRunReport> runs,
                           const RunOutcome& outcome, const std::optional<std::string>& logFilePath)
{
    report_.cameras = std::move(cameras);
    // Verified when every camera whose update ran came back with its images.
    report_.verified =
        std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run.verified; }) && outcome.exitStatus == 0;
    // The runs are moved in only after the verification check above has read them.
    report_.cameraRuns = std::move(runs);
    return Write(outcome, logFilePath);
}

int JsonRun::End(const RunOutcome& outcome)
{
    // With no updater there is no log path, so logFile is left empty.
    return Write(outcome, std::nullopt);
}

int JsonRun::Write(const RunOutcome& outcome, const std::optional<std::string>& logFilePath)
{
    report_.outcome = outcome;
    report_.errorDescription = DescribeOutcome(outcome);
    // Cleared first, so that a call without a path drops a path set by an earlier call.
    report_.logFile.reset();
    if (logFilePath) {
        std::error_code error;
        // The non-throwing overload is used. When it fails, the path is written as given, so a
        // relative "logs/run.txt" stays relative and the report is still written.
        const auto absolute = std::filesystem::absolute(*logFilePath, error);
        report_.logFile = error ? *logFilePath : absolute.string();
    }
    // EBADF stands in for a missing standard output, so one failure report covers both cases.
    const int error = outputOpen_ ? output_.Write(JsonReportText(report_)) : EBADF;
    if (error == 0)
        return outcome.exitStatus;
    // A failure replaces the run's own status with 1, so a successful run whose document can't be
    // written still exits 1.
    ReportOutputFailure("the JSON document to standard output", error);
    return 1;
}

std::optional<std::string> DescribeOutcome(const RunOutcome& outcome)
{
    // The console run's own text wins, and the error code's English text is the fallback.
    if (auto description = OutcomeDescription(outcome))
        return description;
    return EnglishErrorDescription(outcome.errorCode);
}

std::optional<std::string> EnglishErrorDescription(int code)
{
    // Fleet tools match on these texts whatever the host's language.
    frontend::LoadTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    // The English translations are loaded before every lookup, so the text does not depend on
    // which language was loaded earlier.
    std::string description;
    if (!frontend::GetErrorCodeDescription(code, description))
        return std::nullopt;
    return description;
}

void MergeCameras(std::vector<CameraFound>& cameras, const std::vector<CameraFound>& found)
{
    for (const CameraFound& camera : found) {
        const auto known = std::find_if(cameras.begin(), cameras.end(), [&camera](const CameraFound& listed) {
            // Cameras are matched by location only, because the names can be missing on one survey
            // and present on another.
            return listed.locationId == camera.locationId;
        });
        if (known == cameras.end()) {
            cameras.push_back(camera);
            continue;
        }
        // A name already known is never overwritten, so when two surveys differ the first one's
        // value stays.
        if (!known->productName)
            known->productName = camera.productName;
        if (!known->serialNumber)
            known->serialNumber = camera.serialNumber;
    }
}

} // namespace corvane::fwupdate::clifrontend
