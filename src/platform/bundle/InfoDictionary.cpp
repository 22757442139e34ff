/*
 * Wraps a parsed property list whose root is a dictionary and answers typed lookups on its
 * top-level keys. Read loads the file under a size limit, checks its nesting depth and then parses
 * it through Parse. The parsed tree is owned by a shared Root, so copies of an InfoDictionary
 * share one tree, which is freed when the last copy goes.
 */
#include "platform/bundle/InfoDictionary.h"

#include "platform/bundle/PropertyListDepth.h"
#include "platform/files/RegularFile.h"

#include <plist/plist.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace corvane::platform {

// Owns the root node and frees the whole tree in its destructor; copying is deleted, so the tree
// is shared only through the shared pointer.
struct InfoDictionary::Root {
    explicit Root(plist_t node) : node(node) {}
    ~Root() { plist_free(node); }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    plist_t node;
};

InfoDictionary::InfoDictionary(std::shared_ptr<const Root> root) : root_(std::move(root)) {}

std::optional<InfoDictionary> InfoDictionary::Parse(std::string_view data)
{
    // The size check keeps the cast to the library's 32-bit length exact, and the depth check runs
    // before the recursive reader sees the data.
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max() || NestsDeeperThan(data))
        return std::nullopt;
    plist_t node = nullptr;
    plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &node);
    if (!node)
        return std::nullopt;
    // The node is wrapped before the type check, so a list whose root is not a dictionary is still
    // freed on the early return.
    auto root = std::make_shared<const Root>(node);
    if (plist_get_node_type(node) != PLIST_DICT)
        return std::nullopt;
    return InfoDictionary(std::move(root));
}

std::optional<InfoDictionary> InfoDictionary::Read(const std::filesystem::path& path)
{
    const auto data = ReadRegularFile(path, FollowLinks::Yes, kPropertyListLimit);
    if (!data)
        return std::nullopt;
    // The depth is checked here as well as in Parse, so the thrown reason can tell a list that
    // nests too deep from one that does not parse.
    if (NestsDeeperThan(*data))
        throw std::runtime_error("is nested deeper than " + std::to_string(kPropertyListDepthLimit) + " levels");
    auto dictionary = Parse(*data);
    if (!dictionary)
        throw std::runtime_error("is not a property list dictionary");
    return dictionary;
}

std::optional<std::string> InfoDictionary::String(const std::string& key) const
{
    // Only top-level keys are looked up.
    plist_t node = plist_dict_get_item(root_->node, key.c_str());
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    // The pointer form takes the stored length: a string holding a NUL byte
    // would trip an assertion inside the copying form.
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (!value)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(length));
}

std::optional<bool> InfoDictionary::Bool(const std::string& key) const
{
    plist_t node = plist_dict_get_item(root_->node, key.c_str());
    if (!node || plist_get_node_type(node) != PLIST_BOOLEAN)
        return std::nullopt;
    std::uint8_t value = 0;
    plist_get_bool_val(node, &value);
    // Any nonzero byte reads as true.
    return value != 0;
}

} // namespace corvane::platform
