/*
 * Keeps the user's Never and Later choices per camera as a small JSON document in the user's state
 * folder. ReadKeptChoices turns the file into a map; a missing file counts as no choices, and a
 * damaged one counts as none after one journal line. WriteKeptChoices serialises the map and
 * replaces the file whole, with access for the owner only. UpdateKeptChoices runs read, change and
 * write under a lock taken beside the file, so one prompt's round trip never interleaves with
 * another's.
 */
#include "prompt/KeptChoices.h"

#include "platform/files/FileLock.h"
#include "platform/files/PrivateFolder.h"
#include "platform/files/RegularFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::prompt {

namespace {

using Json = nlohmann::json;

// The document's "format" value; a file with any other value is read as damaged and yields no
// choices.
constexpr int kFormat = 1;

std::filesystem::path StateFolder()
{
    // A relative XDG_STATE_HOME is treated as unset. HOME is tried next, then the effective user's
    // password entry, and an empty path results when neither gives a home.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && std::filesystem::path(state).is_absolute())
        return state;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = getpwuid(geteuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home)
        return {};
    return std::filesystem::path(home) / ".local" / "state";
}

// Whole seconds since the epoch, as stored in "notBefore"; a Later time loses any fraction of a
// second on the round trip.
std::int64_t Seconds(WallTime time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

KeptChoice Parse(const Json& entry)
{
    const std::string kind = entry.at("choice").get<std::string>();
    KeptChoice choice;
    if (kind == "never") {
        choice.kind = KeptChoice::Kind::Never;
        choice.images = entry.at("images").get<std::string>();
    } else if (kind == "later") {
        choice.kind = KeptChoice::Kind::Later;
        choice.notBefore = WallTime(std::chrono::seconds(entry.at("notBefore").get<std::int64_t>()));
    } else {
        throw std::invalid_argument("unknown choice \"" + kind + "\"");
    }
    return choice;
}

// What the file's name holds when it is not a regular file (a link, a FIFO,
// an empty folder) goes, so that a new file takes the name; nothing is ever
// written through it.
void RemoveOddEntry(const std::filesystem::path& file)
{
    struct stat info {};
    // lstat does not follow a link, so a link is removed itself; a name lstat cannot see is left
    // for the replacement to create.
    if (lstat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return;
    // rmdir fails on a folder that holds anything, so such a folder is never emptied; the error
    // carries the reason from errno.
    if ((S_ISDIR(info.st_mode) ? rmdir(file.c_str()) : unlink(file.c_str())) != 0)
        throw std::runtime_error(file.string() +
                                 " is not a regular file and cannot be replaced: " + std::strerror(errno));
}

} // namespace

std::filesystem::path KeptChoicesFile()
{
    const std::filesystem::path state = StateFolder();
    // An empty state folder gives an empty path rather than a relative one.
    return state.empty() ? state : state / "corva-fwupdate" / "choices.json";
}

KeptChoices ReadKeptChoices(const std::filesystem::path& file, const std::function<void(const std::string&)>& journal)
{
    try {
        const std::optional<std::string> text =
            platform::ReadRegularFile(file, platform::FollowLinks::No, platform::kTextListLimit);
        // No text means no file: no choices, and no journal line.
        if (!text)
            return {};
        const Json document = Json::parse(*text);
        if (document.at("format").get<int>() != kFormat)
            throw std::invalid_argument("unknown format");
        KeptChoices choices;
        // One bad entry under "cameras" makes the whole file count as damaged, not just that
        // camera.
        for (const auto& [camera, entry] : document.at("cameras").items())
            choices.emplace(camera, Parse(entry));
        return choices;
    } catch (const std::exception& error) {
        journal("The kept choices in " + file.string() + " are damaged (" + error.what() +
                "); they are set aside and the next choice replaces them.");
        return {};
    }
}

void WriteKeptChoices(const std::filesystem::path& file, const KeptChoices& choices)
{
    Json cameras = Json::object();
    for (const auto& [camera, choice] : choices) {
        // Never stores only its images and Later only its time, which is what Parse reads back for
        // each kind.
        if (choice.kind == KeptChoice::Kind::Never)
            cameras[camera] = {{"choice", "never"}, {"images", choice.images}};
        else
            cameras[camera] = {{"choice", "later"}, {"notBefore", Seconds(choice.notBefore)}};
    }
    const Json document = {{"format", kFormat}, {"cameras", cameras}};
    // Texts that are not UTF-8 are escaped before they get here; should one
    // slip through, it is stored replaced rather than lost with the rest.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    platform::CreatePrivateDirectories(file.parent_path());
    RemoveOddEntry(file);
    // The mode is set through the descriptor of the file just written, not through its name.
    const platform::FileDescriptor written = platform::ReplaceRegularFile(file, text);
    // A file the user opened up keeps no wider access than its first one.
    if (fchmod(written.get(), S_IRUSR | S_IWUSR) != 0)
        throw std::runtime_error(file.string() + ": " + std::strerror(errno));
}

void UpdateKeptChoices(const std::filesystem::path& file, const std::function<bool(KeptChoices&)>& change,
                       const std::function<void(const std::string&)>& journal)
{
    // The folder must exist before the lock can be taken beside the file.
    platform::CreatePrivateDirectories(file.parent_path());
    // The lock lasts as long as `lock`, so the read, the change and the write below all happen
    // while it is held.
    const platform::FileDescriptor lock = platform::LockBeside(file);
    KeptChoices choices = ReadKeptChoices(file, journal);
    // When `change` reports nothing changed, nothing is written, so a damaged file stays as it is.
    if (change(choices))
        WriteKeptChoices(file, choices);
}

} // namespace corvane::prompt
