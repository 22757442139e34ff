#include "platform/bundle/Bundle.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace corvane::platform {

namespace {

constexpr const char* kBundleDirVariable = "CORVA_BUNDLE_DIR";

std::filesystem::path ExecutableDir()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : exe.parent_path();
}

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

PlistPtr ReadPlist(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    PlistPtr owned(root);
    if (!owned || plist_get_node_type(owned.get()) != PLIST_DICT)
        return nullptr;
    return owned;
}

std::optional<std::filesystem::path> ExistingFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        return path;
    return std::nullopt;
}

} // namespace

Bundle::Bundle(std::filesystem::path root) : root_(std::move(root)) {}

Bundle Bundle::Main()
{
    if (const char* dir = std::getenv(kBundleDirVariable); dir && *dir)
        return Bundle(dir);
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
    return ExistingFile(ResourceDir() / (std::string(localization) + ".lproj") /
                        (std::string(name) + "." + std::string(type)));
}

std::optional<std::string> Bundle::InfoString(const std::string& key) const
{
    const auto info = ReadPlist(root_ / "Info.plist");
    if (!info)
        return std::nullopt;
    plist_t node = plist_dict_get_item(info.get(), key.c_str());
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value)
        return std::nullopt;
    std::string result(value);
    std::free(value);
    return result;
}

std::optional<bool> Bundle::InfoBool(const std::string& key) const
{
    const auto info = ReadPlist(root_ / "Info.plist");
    if (!info)
        return std::nullopt;
    plist_t node = plist_dict_get_item(info.get(), key.c_str());
    if (!node || plist_get_node_type(node) != PLIST_BOOLEAN)
        return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

} // namespace corvane::platform
