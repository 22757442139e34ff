#include "analytic/AwsSettings.h"

#include "platform/bundle/Bundle.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace corvane::analytic {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

PlistPtr ReadSettingsFile()
{
    const auto path = platform::Bundle::Main().PathForResource("AwsSettings", "plist");
    if (!path)
        return nullptr;
    std::ifstream in(*path, std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &root);
    PlistPtr owned(root);
    if (!owned || plist_get_node_type(owned.get()) != PLIST_DICT)
        return nullptr;
    return owned;
}

std::string FileValue(plist_t settings, const char* name)
{
    if (!settings)
        return {};
    plist_t node = plist_dict_get_item(settings, name);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value)
        return {};
    std::string result(value);
    std::free(value);
    return result;
}

std::string Setting(plist_t settings, const char* name)
{
    if (const char* value = std::getenv(name); value && *value)
        return value;
    return FileValue(settings, name);
}

} // namespace

AwsSettings AwsSettings::Load()
{
    const auto file = ReadSettingsFile();
    return AwsSettings{
        Setting(file.get(), "AWS_ACCESS_KEY_ID"),
        Setting(file.get(), "AWS_SECRET_ACCESS_KEY"),
        Setting(file.get(), "AWS_REGION"),
        Setting(file.get(), "AWS_ENDPOINT_URL"),
    };
}

} // namespace corvane::analytic
