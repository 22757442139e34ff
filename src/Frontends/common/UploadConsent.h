#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace corvane::frontend {

// Whether the run's log leaves the machine when the window ends: the
// machine's switch, and below it each user's own answer, both in files of
// "upload = ask | never | always" lines.
enum class UploadSetting { Ask, Never, Always };

using UploadJournal = std::function<void(const std::string&)>;

// /etc/corva-fwupdate/upload.conf, or CORVA_UPLOAD_CONF when that is set and
// not empty.
std::filesystem::path MachineUploadFile();
// $XDG_CONFIG_HOME/corva-fwupdate/upload.conf (~/.config without it).
std::filesystem::path UserUploadFile();

// The file's setting: Ask when there is no file or no "upload" line, the
// last line's value otherwise. A file that is there but cannot be read or
// understood gives `unusable`, and why is said through `journal`.
UploadSetting ReadUploadSetting(const std::filesystem::path& file, UploadSetting unusable,
                                const UploadJournal& journal);
// Replaces the file at once (a new file renamed over it), private to the
// user (0600) in a folder made private (0700) when missing. Throws
// std::runtime_error with the reason.
void WriteUploadSetting(const std::filesystem::path& file, UploadSetting setting);

// The word a file holds for the setting.
const char* UploadSettingWord(UploadSetting setting);

// Both settings of this run. A machine file that cannot be used counts as
// "never", a user's file as no answer yet.
struct UploadConsent {
    UploadSetting machine = UploadSetting::Ask;
    UploadSetting user = UploadSetting::Ask;

    static UploadConsent Load(const UploadJournal& journal);

    // The machine decides, and the user's answer is not asked for.
    bool SetForTheMachine() const { return machine != UploadSetting::Ask; }
    UploadSetting Effective() const { return SetForTheMachine() ? machine : user; }
};

} // namespace corvane::frontend
