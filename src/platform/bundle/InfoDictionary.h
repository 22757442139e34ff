#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// A bundle's information dictionary: a property list (XML or binary) whose
// root is a dictionary.
class InfoDictionary {
public:
    // Nothing when the data is no property list, nests too deep to read, or
    // its root is no dictionary.
    static std::optional<InfoDictionary> Parse(std::string_view data);
    // Nothing when the file does not exist. Throws std::runtime_error with
    // the reason when it is no regular file, is too large, or does not parse.
    static std::optional<InfoDictionary> Read(const std::filesystem::path& path);

    // Nothing when the key is missing or holds another type.
    std::optional<std::string> String(const std::string& key) const;
    std::optional<bool> Bool(const std::string& key) const;

private:
    struct Root;
    explicit InfoDictionary(std::shared_ptr<const Root> root);

    std::shared_ptr<const Root> root_;
};

} // namespace corvane::platform
