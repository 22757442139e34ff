#pragma once

#include "util/ILogger.h"

#include <string>
#include <vector>

namespace corvane::fwupdate {

// Where a task's firmware image comes from.
class IImageProvider {
public:
    virtual ~IImageProvider() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual std::string GetSourceType() const = 0;
    virtual std::string GetSourceName() const = 0;
    virtual std::vector<unsigned char> GetContents() const = 0;
    virtual bool GetContents(std::vector<unsigned char>& contents) const = 0;
    virtual bool WriteTo(std::string path) const = 0;
    // Where the provider says why an image cannot be used; the task that owns
    // it hands on its own logger. Sources with nothing to say ignore it.
    virtual void SetLogger(util::ILogger*) {}
};

} // namespace corvane::fwupdate
