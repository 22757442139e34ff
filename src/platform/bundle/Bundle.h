#pragma once

#include "platform/bundle/InfoDictionary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// The application bundle: a directory holding the information dictionary
// (Info.plist) and the resources (Resources/<name>.<type>, localised ones in
// Resources/<lang>.lproj/).
class Bundle {
public:
    explicit Bundle(std::filesystem::path root);

    // CORVA_BUNDLE_DIR when set; otherwise share/corva-fwupdate beside the
    // executable's bin/ folder (the same shape in the build tree and when
    // installed).
    static Bundle Main();

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path ResourceDir() const;

    // The path of an existing regular file, or nothing.
    std::optional<std::filesystem::path> PathForResource(std::string_view name, std::string_view type) const;
    std::optional<std::filesystem::path> PathForResource(std::string_view name, std::string_view type,
                                                         std::string_view localization) const;

    // The information dictionary; nothing when there is none, or when it
    // cannot be read, which is reported naming the file.
    std::optional<InfoDictionary> Info() const;
    // Values of the information dictionary; nothing when the key is missing,
    // of another type, or the dictionary cannot be read.
    std::optional<std::string> InfoString(const std::string& key) const;
    std::optional<bool> InfoBool(const std::string& key) const;

private:
    std::filesystem::path root_;
};

} // namespace corvane::platform
