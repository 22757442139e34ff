#pragma once

#include "fwupdate/IImageProvider.h"
#include "util/noncopyable.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::fwupdate {

// A firmware image shipped among the application bundle's resources as
// "<name>.bin", used only when its SHA-256 digest is the one the bundle's
// digest list gives for it.
class ResourceImageProvider : public IImageProvider, private util::noncopyable {
public:
    explicit ResourceImageProvider(const std::string& name);
    ~ResourceImageProvider() override;

    // Loads the file again each time (an unchanged file keeps the bytes
    // already held); a failed Open leaves an open provider open with the
    // data it had, and logs why at error level.
    bool Open() override;
    void SetLogger(util::ILogger* logger) override;
    void Close() override;
    bool IsOpen() override;
    std::string GetSourceType() const override;
    std::string GetSourceName() const override;
    std::vector<unsigned char> GetContents() const override;
    // On a closed provider: true, and the vector is left as it was.
    bool GetContents(std::vector<unsigned char>& contents) const override;
    bool WriteTo(std::string path) const override;
    // The loaded bytes themselves.
    std::shared_ptr<const std::vector<unsigned char>> ShareContents() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::fwupdate
