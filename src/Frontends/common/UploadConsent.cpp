/*
 * Reads and writes the upload settings files. The machine file is read first, and the user's file
 * only when the machine's file says ask. A file is parsed into settings lines, and any line that
 * is not a valid upload line makes the whole file give the caller's fallback, with the reason
 * passed to the journal callback. Writing replaces the file whole and then restricts it to its
 * owner.
 */
#include "Frontends/common/UploadConsent.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/PrivateFolder.h"
#include "platform/files/RegularFile.h"
#include "util/SettingsText.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace corvane::frontend {

namespace {

std::optional<UploadSetting> SettingOfWord(const std::string& word)
{
    // Matching ignores case, so "Always" and "NEVER" are both accepted.
    const std::string value = util::LowerCase(word);
    if (value == "ask")
        return UploadSetting::Ask;
    if (value == "never")
        return UploadSetting::Never;
    if (value == "always")
        return UploadSetting::Always;
    return std::nullopt;
}

} // namespace

const char* UploadSettingWord(UploadSetting setting)
{
    // Ask breaks out of the switch, and so does any value outside the three enumerators; both end
    // at "ask".
    switch (setting) {
    case UploadSetting::Never:
        return "never";
    case UploadSetting::Always:
        return "always";
    case UploadSetting::Ask:
        break;
    }
    return "ask";
}

std::filesystem::path MachineUploadFile()
{
    const char* file = std::getenv("CORVA_UPLOAD_CONF");
    // An empty CORVA_UPLOAD_CONF counts as unset.
    return file && *file ? file : "/etc/corva-fwupdate/upload.conf";
}

std::filesystem::path UserUploadFile()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(config.toStdString()) / "corva-fwupdate" / "upload.conf";
}

UploadSetting ReadUploadSetting(const std::filesystem::path& file, UploadSetting unusable, const UploadJournal& journal)
{
    const std::string instead = std::string("; it counts as \"") + UploadSettingWord(unusable) + "\".";
    std::optional<std::vector<util::SettingsLine>> lines;
    try {
        // An empty optional yields no lines, so the loop is skipped and Ask is returned.
        lines = util::ReadSettingsFile(file);
    } catch (const std::runtime_error& error) {
        journal(file.string() + " cannot be read (" + error.what() + ")" + instead);
        return unusable;
    }
    UploadSetting setting = UploadSetting::Ask;
    for (const util::SettingsLine& line : lines.value_or(std::vector<util::SettingsLine>{})) {
        const auto value = line.key == "upload" && line.value ? SettingOfWord(*line.value) : std::nullopt;
        if (!value) {
            journal(file.string() + ":" + std::to_string(line.number) + ": \"" + line.text + "\" is not understood" +
                    instead);
            return unusable;
        }
        // Later lines override earlier ones: "upload = ask" followed by "upload = never" gives
        // Never.
        setting = *value;
    }
    return setting;
}

void WriteUploadSetting(const std::filesystem::path& file, UploadSetting setting)
{
    platform::CreatePrivateDirectories(file.parent_path());
    // The new contents carry a marker comment line and a single upload line, so a file written
    // here reads back through ReadUploadSetting.
    const platform::FileDescriptor written = platform::ReplaceRegularFile(
        file, std::string("# Written by corva-fwupdate's window.\nupload = ") + UploadSettingWord(setting) + "\n");
    // A file the user opened up keeps no wider access than its first one.
    if (fchmod(written.get(), S_IRUSR | S_IWUSR) != 0)
        throw std::runtime_error(file.string() + ": " + std::strerror(errno));
}

UploadConsent UploadConsent::Load(const UploadJournal& journal)
{
    UploadConsent consent;
    // An unusable machine file counts as Never, so a broken machine file blocks uploads instead of
    // asking the user.
    consent.machine = ReadUploadSetting(MachineUploadFile(), UploadSetting::Never, journal);
    // When the machine file decides, the user's file is never read, so its faults are not
    // journaled and user stays Ask.
    if (!consent.SetForTheMachine())
        consent.user = ReadUploadSetting(UserUploadFile(), UploadSetting::Ask, journal);
    return consent;
}

} // namespace corvane::frontend
