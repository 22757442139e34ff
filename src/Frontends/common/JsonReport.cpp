/*
 * Builds the console run's machine-readable report as one JSON document whose fields keep their
 * insertion order. JsonReportText assembles the top-level object, and helpers turn cameras, tasks,
 * passes and outcomes into sub-objects, writing null for each empty optional. When cameraRuns is
 * present, the format tag becomes the all-cameras one and each camera carries its own tasks,
 * passes and outcome. The top-level tasks, passes and outcome are written in both cases.
 */
#include "Frontends/common/JsonReport.h"

#include "fwupdate/ErrorCodes.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace corvane::fwupdate::clifrontend {

namespace {

// Fields in the order a person reads them.
using Json = nlohmann::ordered_json;

Json OrNull(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

// Four hexadecimal digits, as lsusb and udev show USB ids.
std::string UsbIdText(std::uint16_t id)
{
    char text[5];
    // Five bytes hold four digits and the terminator; %04x pads with zeros, so 0x46d becomes
    // "046d".
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

const char* RelationName(VersionRelation relation)
{
    switch (relation) {
    case VersionRelation::TargetNewer:
        return "targetNewer";
    case VersionRelation::TargetSame:
        return "targetSame";
    case VersionRelation::TargetOlder:
        return "targetOlder";
    case VersionRelation::Unknown:
        break;
    }
    // Unknown, and any value outside the named ones, comes out as "unknown".
    return "unknown";
}

Json CameraJson(const CameraFound& camera)
{
    return {
        {"productName", OrNull(camera.productName)},         {"serialNumber", OrNull(camera.serialNumber)},
        {"usbLocation", UsbLocationText(camera.locationId)}, {"vendorId", UsbIdText(camera.vendorId)},
        {"productId", UsbIdText(camera.productId)},          {"recoveryMode", camera.recoveryMode},
    };
}

Json TaskJson(const TaskListing& task)
{
    return {
        {"id", task.id},
        {"name", task.name},
        {"deviceVersion", OrNull(task.deviceVersion)},
        {"imageVersion", OrNull(task.imageVersion)},
        {"relation", task.relation ? Json(RelationName(*task.relation)) : Json(nullptr)},
        {"enabled", task.enabled},
        {"reason", task.leftOut ? Json(LeftOutName(*task.leftOut)) : Json(nullptr)},
        {"bytesWritten", task.writeCounts ? Json(task.writeCounts->written) : Json(nullptr)},
        {"bytesAlreadyMatching", task.writeCounts ? Json(task.writeCounts->alreadyMatching) : Json(nullptr)},
        {"verifiedVersion", OrNull(task.verifiedVersion)},
    };
}

Json PassJson(const UpdatePass& pass)
{
    Json versions = Json::object();
    for (const auto& [id, version] : pass.versionsAfter)
        versions[id] = OrNull(version);
    return {{"tasks", pass.tasksRun}, {"versionsAfter", versions}};
}

Json TasksJson(const std::vector<TaskListing>& listing)
{
    Json tasks = Json::array();
    for (const auto& task : listing)
        tasks.push_back(TaskJson(task));
    return tasks;
}

Json PassesJson(const std::vector<UpdatePass>& updatePasses)
{
    Json passes = Json::array();
    for (const auto& pass : updatePasses)
        passes.push_back(PassJson(pass));
    return passes;
}

Json OutcomeJson(const RunOutcome& outcome, const std::optional<std::string>& description, bool verified)
{
    return {
        {"exitStatus", outcome.exitStatus},
        {"reason", ReasonName(outcome.reason)},
        {"errorCode", outcome.errorCode == kNoError ? Json(nullptr) : Json(outcome.errorCode)},
        {"errorDescription", OrNull(description)},
        {"verified", verified},
    };
}

Json CamerasJson(const JsonReport& report)
{
    Json cameras = Json::array();
    for (std::size_t i = 0; i < report.cameras.size(); ++i) {
        Json camera = CameraJson(report.cameras[i]);
        // Runs are matched to cameras by index; a camera past the end of cameraRuns gets only its
        // identity fields.
        if (report.cameraRuns && i < report.cameraRuns->size()) {
            const CameraRunReport& run = (*report.cameraRuns)[i];
            camera["tasks"] = TasksJson(run.tasks);
            camera["passes"] = PassesJson(run.passes);
            camera["outcome"] = OutcomeJson(run.outcome, run.errorDescription, run.verified);
        }
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

} // namespace

std::string JsonReportText(const JsonReport& report)
{
    const Json document = {
        {"format", report.cameraRuns ? kJsonReportFormatAllCameras : kJsonReportFormat},
        {"program", {{"version", report.version}, {"build", report.build}}},
        {"mode", report.listingOnly ? "versioninfo" : "silentupdate"},
        {"force", report.force},
        {"cameras", CamerasJson(report)},
        {"tasks", TasksJson(report.tasks)},
        {"passes", PassesJson(report.passes)},
        {"outcome", OutcomeJson(report.outcome, report.errorDescription, report.verified)},
        {"logFile", OrNull(report.logFile)},
    };
    // Texts from a camera need not be UTF-8; they must not stop the document.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace corvane::fwupdate::clifrontend
