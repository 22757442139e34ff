/*
 * Turns the facts of one finished update into a history record, then writes it twice: once to the
 * system journal as a message with CORVA_* fields, and once to the machine's history. Both outputs
 * read the same record, so the journal fields and the history entry agree. The journal entry goes
 * out first. A std::runtime_error from the history write only adds a system log line and leaves
 * the outcome unchanged.
 */
#include "Frontends/common/UpdateRecord.h"

#include "app/RunHistory.h"
#include "platform/log/Journal.h"
#include "platform/log/SystemLog.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace corvane::fwupdate::clifrontend {

namespace {

std::string UserName()
{
    // getpwuid returns null for a uid with no passwd entry; the numeric uid text, such as "1001",
    // is then recorded instead.
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? entry->pw_name : std::to_string(getuid());
}

// "VIDEO=2.5.4660 EEPROM=1.5"; "unknown" for a version not read.
std::string Versions(const std::vector<app::HistoryTask>& tasks, bool after)
{
    std::string text;
    // For each task, after picks the version read back and before the version read before the
    // update. Missing versions print as "unknown", so VIDEO with no read-back gives
    // "VIDEO=unknown".
    for (const app::HistoryTask& task : tasks) {
        const auto& version = after ? task.after : task.before;
        text += (text.empty() ? "" : " ") + task.name + "=" + version.value_or("unknown");
    }
    return text;
}

app::HistoryRecord HistoryRecordOf(const UpdateFacts& facts)
{
    app::HistoryRecord record;
    record.time = app::HistoryTimeNow();
    record.user = UserName();
    // SUDO_USER is recorded only for a root process and only when it is non-empty; for a non-root
    // user the variable is ignored.
    if (const char* sudoUser = std::getenv("SUDO_USER"); sudoUser && *sudoUser && getuid() == 0)
        record.sudoUser = sudoUser;
    record.programVersion = facts.programVersion;
    record.startedFrom = facts.startedFrom;
    if (facts.camera) {
        // An unknown serial becomes the empty string, and RecordUpdate then says plain "camera" in
        // its message.
        record.cameraSerial = facts.camera->serialNumber.value_or("");
        record.cameraPlace = "usb-" + UsbLocationText(facts.camera->locationId);
    }
    for (const TaskListing& task : facts.tasks) {
        // By the image's name, as the console says the versions.
        std::string name = task.id;
        // The cast to unsigned char keeps toupper defined for bytes above 127; "video" becomes
        // "VIDEO".
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Only tasks whose device was present are recorded, so a run with no camera carries empty
        // version fields.
        if (task.devicePresent)
            record.tasks.push_back({name, task.deviceVersion, task.verifiedVersion});
    }
    record.outcome = ReasonName(facts.outcome.reason);
    record.exitStatus = facts.outcome.exitStatus;
    record.errorCode = facts.outcome.errorCode;
    return record;
}

} // namespace

void RecordUpdate(const UpdateFacts& facts)
{
    const app::HistoryRecord record = HistoryRecordOf(facts);
    const std::string camera = record.cameraSerial.empty() ? "camera" : "camera " + record.cameraSerial;
    // Exit status 1 is sent at LOG_ERR; statuses 0 and 2 are sent at LOG_INFO.
    platform::SendToJournal(facts.outcome.exitStatus == 1 ? LOG_ERR : LOG_INFO,
                            "Update of the " + camera +
                                (record.cameraPlace.empty() ? "" : " at " + record.cameraPlace) + ": " +
                                record.outcome + " (exit status " + std::to_string(record.exitStatus) + ")",
                            {{"CORVA_OUTCOME", record.outcome},
                             {"CORVA_EXIT_STATUS", std::to_string(record.exitStatus)},
                             {"CORVA_ERROR_CODE", record.errorCode == -1 ? "" : std::to_string(record.errorCode)},
                             {"CORVA_CAMERA_SERIAL", record.cameraSerial},
                             {"CORVA_CAMERA_PLACE", record.cameraPlace},
                             {"CORVA_VERSIONS_BEFORE", Versions(record.tasks, false)},
                             {"CORVA_VERSIONS_AFTER", Versions(record.tasks, true)},
                             {"CORVA_PROGRAM_VERSION", record.programVersion},
                             {"CORVA_USER", record.user},
                             {"CORVA_STARTED_FROM", record.startedFrom}});
    // Only std::runtime_error is caught. By this point the journal entry has already been sent.
    try {
        app::AppendToHistory(app::HistoryDirectory(), record);
    } catch (const std::runtime_error& error) {
        platform::SystemLog(std::string("The update was not added to the history: ") + error.what());
    }
}

} // namespace corvane::fwupdate::clifrontend
