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

} // namespace

std::string JsonReportText(const JsonReport& report)
{
    Json cameras = Json::array();
    for (const auto& camera : report.cameras)
        cameras.push_back(CameraJson(camera));
    Json tasks = Json::array();
    for (const auto& task : report.tasks)
        tasks.push_back(TaskJson(task));
    Json passes = Json::array();
    for (const auto& pass : report.passes)
        passes.push_back(PassJson(pass));
    const Json document = {
        {"format", kJsonReportFormat},
        {"program", {{"version", report.version}, {"build", report.build}}},
        {"mode", report.listingOnly ? "versioninfo" : "silentupdate"},
        {"force", report.force},
        {"cameras", cameras},
        {"tasks", tasks},
        {"passes", passes},
        {"outcome",
         {
             {"exitStatus", report.outcome.exitStatus},
             {"reason", ReasonName(report.outcome.reason)},
             {"errorCode", report.outcome.errorCode == kNoError ? Json(nullptr) : Json(report.outcome.errorCode)},
             {"errorDescription", OrNull(report.errorDescription)},
             {"verified", report.verified},
         }},
        {"logFile", OrNull(report.logFile)},
    };
    // Texts from a camera need not be UTF-8; they must not stop the document.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace corvane::fwupdate::clifrontend
