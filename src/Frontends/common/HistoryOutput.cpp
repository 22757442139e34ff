/*
 * Prints the run history read by app::ReadHistory, either as the JSON from app::HistoryJson or as
 * two text lines per record built by HistoryLine. A std::runtime_error from the read becomes a
 * message on standard error and status 1.
 */
#include "Frontends/common/HistoryOutput.h"

#include "app/RunHistory.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace corvane::fwupdate::clifrontend {

namespace {

std::string Version(const std::optional<std::string>& version)
{
    // A version that is not known prints as "unknown".
    return version.value_or("unknown");
}

// 2026-12-14T01:02:03Z  updated (0)  camera SN1 at usb-3-1.4  VIDEO 2.5.4660 -> 2.6.5012, EEPROM 1.5 -> 1.6
//   by root (for alice), console, version 1.0.0
std::string HistoryLine(const app::HistoryRecord& record)
{
    std::ostringstream line;
    line << record.time << "  " << record.outcome << " (" << record.exitStatus;
    // An errorCode of -1 means there is none, and the ", error" part is left out.
    if (record.errorCode != -1)
        line << ", error " << record.errorCode;
    line << ")  camera " << (record.cameraSerial.empty() ? "without serial" : record.cameraSerial) << " at "
         << record.cameraPlace << " ";
    // The place is already followed by a space, so the first task gets two spaces before it, as in
    // "usb-3-1.4  VIDEO"; later tasks follow ", ".
    const char* separator = " ";
    for (const app::HistoryTask& task : record.tasks) {
        line << separator << task.name << " " << Version(task.before) << " -> " << Version(task.after);
        separator = ", ";
    }
    line << "\n  by " << record.user;
    if (record.sudoUser)
        line << " (for " << *record.sudoUser << ")";
    line << ", " << record.startedFrom << ", version " << record.programVersion << "\n";
    return line.str();
}

} // namespace

int PrintHistory(const std::filesystem::path& directory, const ConsoleRunOptions& options)
{
    std::vector<app::HistoryRecord> records;
    try {
        records = app::ReadHistory(directory);
    } catch (const std::runtime_error& error) {
        std::cerr << program_invocation_short_name << ": the history cannot be read: " << error.what() << std::endl;
        return 1;
    }
    if (options.json) {
        std::cout << app::HistoryJson(records);
    } else if (records.empty()) {
        // An empty directory path leaves out the parenthesised folder.
        std::cout << "No update has been recorded on this machine"
                  << (directory.empty() ? std::string() : " (" + directory.string() + ")") << ".\n";
    } else {
        for (const app::HistoryRecord& record : records)
            std::cout << HistoryLine(record);
    }
    std::cout.flush();
    // The check comes after the flush, so a failed write of buffered output also gives 1.
    return std::cout ? 0 : 1;
}

} // namespace corvane::fwupdate::clifrontend
