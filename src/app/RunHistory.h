#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::app {

// What each update on this machine did, kept for `--history`: one record
// per run and camera, the newest last.

struct HistoryTask {
    std::string name;
    // Null when the version could not be read.
    std::optional<std::string> before;
    std::optional<std::string> after;
};

struct HistoryRecord {
    // UTC, as 2026-12-14T01:02:03Z.
    std::string time;
    // Who ran it; `sudoUser` is who asked root to.
    std::string user;
    std::optional<std::string> sudoUser;
    std::string programVersion;
    // "console" or "window".
    std::string startedFrom;
    std::string cameraSerial;
    std::string cameraPlace;
    std::vector<HistoryTask> tasks;
    // The reason as the --json document names it.
    std::string outcome;
    int exitStatus = 0;
    // -1 for none.
    int errorCode = -1;
};

// Older records go first once the history would grow past this.
inline constexpr std::size_t kHistoryLimit = 1u << 20;

// $CORVA_HISTORY_DIR when absolute; /var/lib/corva-fwupdate for root;
// $XDG_STATE_HOME/corva-fwupdate otherwise. Empty when a user has no home.
std::filesystem::path HistoryDirectory();

// The time of a record made now.
std::string HistoryTimeNow();

// Adds the record under a lock, so that a second updater's record is never
// lost, by writing the whole history anew and renaming it into place: a
// reader or a crash sees the old history or the new one. The folder is made
// 0700 when missing and used only when it is a real folder of this user
// that nobody else may write to. Throws std::runtime_error with the reason.
void AppendToHistory(const std::filesystem::path& directory, const HistoryRecord& record,
                     std::size_t limit = kHistoryLimit);

// The records, oldest first; none when there is no history yet. A line that
// is not a whole record is passed over. Throws std::runtime_error when the
// history is there but cannot be read.
std::vector<HistoryRecord> ReadHistory(const std::filesystem::path& directory);

// The records as one pretty-printed JSON document, {"format": 1,
// "records": [...]}, each record as the history keeps it; a line break ends it.
std::string HistoryJson(const std::vector<HistoryRecord>& records);

} // namespace corvane::app
