/*
 * Finds the application bundle directory and resolves paths inside it. Main takes the root from an
 * environment variable or from the executable's location. PathForResource builds paths under
 * Resources and returns one only when a regular file exists there. Info reads Info.plist through
 * InfoDictionary on every call and turns a read failure into a reported diagnostic and no value.
 */
#include "platform/bundle/Bundle.h"

#include "platform/log/Diagnostics.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace corvane::platform {

namespace {

constexpr const char* kBundleDirVariable = "CORVA_BUNDLE_DIR";

std::filesystem::path ExecutableDir()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the working directory is used instead, so Main then looks
    // beside that directory's parent.
    return error ? std::filesystem::current_path() : exe.parent_path();
}

std::optional<std::filesystem::path> ExistingFile(const std::filesystem::path& path)
{
    std::error_code error;
    // is_regular_file follows symbolic links; with the error_code form, a failed check gives
    // nothing instead of throwing.
    if (std::filesystem::is_regular_file(path, error))
        return path;
    return std::nullopt;
}

} // namespace

Bundle::Bundle(std::filesystem::path root) : root_(std::move(root)) {}

Bundle Bundle::Main()
{
    // An empty value is treated the same as an unset one.
    if (const char* dir = std::getenv(kBundleDirVariable); dir && *dir)
        return Bundle(dir);
    // For an executable at /opt/app/bin/tool, ExecutableDir is /opt/app/bin and its parent is
    // /opt/app, which gives /opt/app/share/<CORVA_SHARE_DIR_NAME>.
    return Bundle(ExecutableDir().parent_path() / "share" / CORVA_SHARE_DIR_NAME);
}

std::filesystem::path Bundle::ResourceDir() const
{
    return root_ / "Resources";
}

std::optional<std::filesystem::path> Bundle::PathForResource(std::string_view name, std::string_view type) const
{
    return ExistingFile(ResourceDir() / (std::string(name) + "." + std::string(type)));
}

std::optional<std::filesystem::path> Bundle::PathForResource(std::string_view name, std::string_view type,
                                                             std::string_view localization) const
{
    // With name "help", type "html" and localization "de", the path is
    // Resources/de.lproj/help.html.
    return ExistingFile(ResourceDir() / (std::string(localization) + ".lproj") /
                        (std::string(name) + "." + std::string(type)));
}

std::optional<InfoDictionary> Bundle::Info() const
{
    const auto path = root_ / "Info.plist";
    try {
        return InfoDictionary::Read(path);
    } catch (const std::runtime_error& error) {
        // The reasons InfoDictionary::Read gives start with "is", so the message reads like
        // "…/Info.plist: it is not a property list dictionary."
        ReportDiagnostic(DiagnosticLevel::Error,
                         "Unable to read the information dictionary " + path.string() + ": it " + error.what() + ".");
        return std::nullopt;
    }
}

std::optional<std::string> Bundle::InfoString(const std::string& key) const
{
    // Each call reads and parses the file again.
    const auto info = Info();
    return info ? info->String(key) : std::nullopt;
}

std::optional<bool> Bundle::InfoBool(const std::string& key) const
{
    const auto info = Info();
    return info ? info->Bool(key) : std::nullopt;
}

} // namespace corvane::platform
