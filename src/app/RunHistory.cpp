/*
 * Keeps a log of update runs as JSON Lines, one record per line, in history.jsonl inside the
 * folder HistoryDirectory picks. AppendToHistory takes a lock beside the file, reads the whole
 * history, adds the new line, drops the oldest lines until the total fits the limit, and replaces
 * the file. ReadHistory reads the same file and parses each line separately, skipping lines that
 * fail. RecordJson is the single mapping from HistoryRecord to JSON, used both for stored lines
 * and for HistoryJson's document, and ParseRecord reverses it.
 */
#include "app/RunHistory.h"

#include "app/CommandLineLogFile.h"
#include "platform/files/FileLock.h"
#include "platform/files/PrivateFolder.h"
#include "platform/files/RegularFile.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <string_view>

namespace corvane::app {

namespace {

using Json = nlohmann::json;

constexpr const char* kHistoryFileName = "history.jsonl";
constexpr const char* kSystemHistoryDirectory = "/var/lib/corva-fwupdate";
constexpr const char* kFolderName = "corva-fwupdate";

// An absent text becomes JSON null, and the overload below maps null back, so unreadable
// before/after versions survive a round trip.
Json OptionalText(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

std::optional<std::string> OptionalText(const Json& value)
{
    // A value that is neither null nor a string throws a JSON exception, which ParseRecord turns
    // into a skipped line.
    return value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
}

// sudoUser is written only when set, so ParseRecord takes its absence as none; every other field
// is always written, and ParseRecord requires each one.
Json RecordJson(const HistoryRecord& record)
{
    Json tasks = Json::array();
    for (const HistoryTask& task : record.tasks)
        tasks.push_back(
            {{"name", task.name}, {"before", OptionalText(task.before)}, {"after", OptionalText(task.after)}});
    Json line = {{"time", record.time},
                 {"user", record.user},
                 {"program", record.programVersion},
                 {"from", record.startedFrom},
                 {"camera", {{"serial", record.cameraSerial}, {"place", record.cameraPlace}}},
                 {"tasks", tasks},
                 {"outcome", record.outcome},
                 {"exitStatus", record.exitStatus},
                 {"errorCode", record.errorCode}};
    if (record.sudoUser)
        line["sudoUser"] = *record.sudoUser;
    return line;
}

// Invalid UTF-8 (a version read from a camera) is stored replaced rather
// than losing the record.
std::string RecordLine(const HistoryRecord& record)
{
    // dump(-1) writes compact JSON that escapes newlines inside strings, so the appended newline
    // is the only one and each record fills exactly one line.
    return RecordJson(record).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<HistoryRecord> ParseRecord(std::string_view line)
{
    // A missing key, a wrong type or malformed JSON raises a nlohmann exception, caught below, so
    // a bad line costs only its own record.
    try {
        const Json json = Json::parse(line);
        HistoryRecord record;
        record.time = json.at("time").get<std::string>();
        record.user = json.at("user").get<std::string>();
        if (json.contains("sudoUser"))
            record.sudoUser = json.at("sudoUser").get<std::string>();
        record.programVersion = json.at("program").get<std::string>();
        record.startedFrom = json.at("from").get<std::string>();
        record.cameraSerial = json.at("camera").at("serial").get<std::string>();
        record.cameraPlace = json.at("camera").at("place").get<std::string>();
        for (const Json& task : json.at("tasks"))
            record.tasks.push_back(
                {task.at("name").get<std::string>(), OptionalText(task.at("before")), OptionalText(task.at("after"))});
        record.outcome = json.at("outcome").get<std::string>();
        record.exitStatus = json.at("exitStatus").get<int>();
        record.errorCode = json.at("errorCode").get<int>();
        return record;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// Returns lines that keep their newline, so their sizes add up to the bytes kept. Text after the
// last newline is dropped; for example, "a\nb" gives just "a\n".
std::deque<std::string> Lines(const std::string& text)
{
    std::deque<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.emplace_back(text, start, end + 1 - start);
    return lines;
}

// Does not follow a symbolic link at the history file itself. A missing file gives nullopt, which
// callers treat as an empty history.
std::optional<std::string> ReadHistoryText(const std::filesystem::path& directory)
{
    // A history a little past its limit (written by another limit) is still read.
    return platform::ReadRegularFile(directory / kHistoryFileName, platform::FollowLinks::No, 4 * kHistoryLimit);
}

} // namespace

std::filesystem::path HistoryDirectory()
{
    // The override is used only when absolute; a relative value is ignored and the usual choice
    // follows.
    if (const char* folder = std::getenv("CORVA_HISTORY_DIR"); folder && std::filesystem::path(folder).is_absolute())
        return folder;
    // The effective user decides, so a run under sudo writes to the system folder.
    if (geteuid() == 0)
        return kSystemHistoryDirectory;
    const std::filesystem::path state = UserStateHome();
    // An empty state home stays empty rather than becoming a relative path; AppendToHistory then
    // refuses and ReadHistory returns no records.
    return state.empty() ? state : state / kFolderName;
}

std::string HistoryTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // Sized by a sample of the output: 20 characters plus the terminator.
    char text[sizeof "2026-12-14T01:02:03Z"] = {};
    gmtime_r(&now, &utc);
    std::strftime(text, sizeof text, "%FT%TZ", &utc);
    return text;
}

void AppendToHistory(const std::filesystem::path& directory, const HistoryRecord& record, std::size_t limit)
{
    if (directory.empty())
        throw std::runtime_error("there is no folder for the history (no home folder)");
    platform::CreatePrivateDirectories(directory);
    // Checked after creation, so a folder that already existed with another owner or wider write
    // access is refused too.
    if (!platform::OpenPrivateFolder(directory, geteuid()))
        throw std::runtime_error(directory.string() + ": not a folder of this user that only this user may write to");
    // The lock lives until the function returns and covers the read, trim and replace, so two
    // updaters appending at once cannot both start from the old history and lose one line.
    const platform::FileDescriptor lock = platform::LockBeside(directory / kHistoryFileName);
    std::deque<std::string> lines = Lines(ReadHistoryText(directory).value_or(""));
    lines.push_back(RecordLine(record));
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size();
    // The oldest lines go first, but the newest record stays even if it alone exceeds the limit.
    // Example: limit 100 and lines of 60, 30 and 40 bytes (130) drops the 60-byte line, leaving
    // 70.
    while (size > limit && lines.size() > 1) {
        size -= lines.front().size();
        lines.pop_front();
    }
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines)
        text += line;
    // The whole text is written while the lock is still held.
    platform::ReplaceRegularFile(directory / kHistoryFileName, text);
}

std::string HistoryJson(const std::vector<HistoryRecord>& records)
{
    Json list = Json::array();
    for (const HistoryRecord& record : records)
        list.push_back(RecordJson(record));
    const Json document = {{"format", 1}, {"records", list}};
    // Indented by two spaces, unlike the stored lines; invalid UTF-8 is replaced in the same way.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::vector<HistoryRecord> ReadHistory(const std::filesystem::path& directory)
{
    std::vector<HistoryRecord> records;
    if (directory.empty())
        return records;
    // Lines that fail to parse are skipped silently; a trailing unfinished line never gets here,
    // because Lines drops it.
    for (const std::string& line : Lines(ReadHistoryText(directory).value_or("")))
        if (auto record = ParseRecord(line))
            records.push_back(std::move(*record));
    return records;
}

} // namespace corvane::app
