/*
 * Finds the upload settings property list and turns it into an AwsSettings. SettingsFile picks the
 * path: a non-empty CORVA_UPLOAD_SETTINGS value first, then the system file, then the bundle
 * resource. Read loads the file under a size limit and a nesting limit, parses it with libplist
 * and takes the text keys, throwing std::runtime_error with the reason. Load chains the two steps
 * and turns any failure into empty settings plus a reported error.
 */
#include "analytic/AwsSettings.h"

#include "platform/bundle/Bundle.h"
#include "platform/bundle/PropertyListDepth.h"
#include "platform/files/RegularFile.h"
#include "platform/log/Diagnostics.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace corvane::analytic {

namespace {

// Lets unique_ptr free the parsed tree on every path, including when Required throws partway
// through building the settings.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// The text of a key; nothing when the key is absent.
std::optional<std::string> Text(plist_t settings, const char* name)
{
    // A missing key gives nothing, but a present key of another type throws, so optional keys must
    // still be texts when they are given.
    plist_t node = plist_dict_get_item(settings, name);
    if (!node)
        return std::nullopt;
    if (plist_get_node_type(node) != PLIST_STRING)
        throw std::runtime_error(std::string(name) + " is not a text");
    // The pointer form takes the stored length: a string holding a NUL byte
    // trips an assertion inside the copying form.
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    return value ? std::string(value, static_cast<std::size_t>(length)) : std::string();
}

// An empty text counts as missing: AccessKeyId set to "" throws "no AccessKeyId", just as an
// absent key does.
std::string Required(plist_t settings, const char* name)
{
    auto value = Text(settings, name);
    if (!value || value->empty())
        throw std::runtime_error("no " + std::string(name));
    return *value;
}

} // namespace

std::optional<std::filesystem::path> AwsSettings::SettingsFile(const std::filesystem::path& systemFile)
{
    // A non-empty variable wins even when its file does not exist; Read then reports the failure.
    // An empty value is ignored.
    if (const char* named = std::getenv(kUploadSettingsVariable); named && *named)
        return std::filesystem::path(named);
    std::error_code error;
    // symlink_status makes a dangling link count as present, so it is chosen and its failure is
    // reported. A status error counts as absent.
    if (std::filesystem::exists(std::filesystem::symlink_status(systemFile, error)))
        return systemFile;
    return platform::Bundle::Main().PathForResource("AwsSettings", "plist");
}

AwsSettings AwsSettings::Read(const std::filesystem::path& file)
{
    // A nullopt result from the bounded read is reported as "no such file". FollowLinks::Yes lets
    // the chosen file be a symlink.
    const auto data = platform::ReadRegularFile(file, platform::FollowLinks::Yes, platform::kPropertyListLimit);
    if (!data)
        throw std::runtime_error("no such file");
    // The depth check runs on the raw bytes before libplist builds a tree from them.
    if (platform::NestsDeeperThan(*data))
        throw std::runtime_error("nested deeper than " + std::to_string(platform::kPropertyListDepthLimit) + " levels");
    plist_t root = nullptr;
    // The parse result code is not checked; a failed parse is detected by root still being null.
    plist_from_memory(data->data(), static_cast<uint32_t>(data->size()), &root);
    // Ownership is taken before the type check, so a root that is not a dictionary is freed too.
    const PlistPtr owned(root);
    if (!owned || plist_get_node_type(owned.get()) != PLIST_DICT)
        throw std::runtime_error("not a property list dictionary");
    // The braced list follows the field order of AwsSettings and is evaluated left to right, so
    // AccessKeyId is checked before SecretAccessKey, which is checked before Region.
    return AwsSettings{
        Required(root, "AccessKeyId"),          Required(root, "SecretAccessKey"),       Required(root, "Region"),
        Text(root, "EndpointUrl").value_or(""), Text(root, "SessionToken").value_or(""),
    };
}

AwsSettings AwsSettings::Load()
{
    const auto file = SettingsFile();
    if (!file) {
        // Reaching here means the variable was unset or empty and the system file was absent,
        // which leaves only the bundle resource to name.
        platform::ReportDiagnostic(platform::DiagnosticLevel::Error,
                                   "No upload settings: the bundle has no Resources/AwsSettings.plist.");
        return {};
    }
    try {
        // Only std::runtime_error and its subclasses are turned into a report; any other exception
        // propagates to the caller.
        return Read(*file);
    } catch (const std::runtime_error& error) {
        platform::ReportDiagnostic(platform::DiagnosticLevel::Error,
                                   "Unable to use the upload settings " + file->string() + ": " + error.what() + ".");
        return {};
    }
}

} // namespace corvane::analytic
