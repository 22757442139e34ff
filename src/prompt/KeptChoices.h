#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace corvane::prompt {

using WallTime = std::chrono::system_clock::time_point;

// What the user chose in the window for one camera, kept across plug-ins.
struct KeptChoice {
    enum class Kind { Never, Later };
    Kind kind = Kind::Later;
    // Never: the images it was said for; a newer shipped image asks again.
    std::string images;
    // Later: not before this time.
    WallTime notBefore{};
    bool operator==(const KeptChoice&) const = default;
};

// By camera (its serial number, or its place when it names none).
using KeptChoices = std::map<std::string, KeptChoice>;

// $XDG_STATE_HOME/corva-fwupdate/choices.json; ~/.local/state stands in for
// an unset, empty or relative XDG_STATE_HOME. Empty without a home.
std::filesystem::path KeptChoicesFile();

// The choices in the file; none when it does not exist. A file that cannot be
// read or understood is said through `journal` and counts as none: the next
// choice replaces it.
KeptChoices ReadKeptChoices(const std::filesystem::path& file, const std::function<void(const std::string&)>& journal);

// Replaces the file at once (a new file renamed over it), private to the
// user (0600) in a folder made private (0700) when missing. An entry there
// that is no regular file (a link, a FIFO, an empty folder) is replaced, not
// written through. Throws std::runtime_error with the reason.
void WriteKeptChoices(const std::filesystem::path& file, const KeptChoices& choices);

// Reads the choices, lets `change` change them and, when it says it did,
// writes them, all under a lock (the file's name with ".lock") that prompts
// running at once take in turn, so that none loses another's choice. Throws
// std::runtime_error with the reason.
void UpdateKeptChoices(const std::filesystem::path& file, const std::function<bool(KeptChoices&)>& change,
                       const std::function<void(const std::string&)>& journal);

} // namespace corvane::prompt
