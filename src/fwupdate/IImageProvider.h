#pragma once

#include "util/ILogger.h"

#include <memory>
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
    // The image bytes for reading in place: empty when closed, null when
    // they cannot be had. They never change while shared, whatever the
    // provider loads meanwhile. A provider that keeps its bytes shared hands
    // them out without a copy; others hand out a copy.
    virtual std::shared_ptr<const std::vector<unsigned char>> ShareContents() const
    {
        auto copy = std::make_shared<std::vector<unsigned char>>();
        if (!GetContents(*copy))
            return nullptr;
        return copy;
    }
    // Where the provider says why an image cannot be used; the task that owns
    // it hands on its own logger. Sources with nothing to say ignore it.
    virtual void SetLogger(util::ILogger*) {}
};

} // namespace corvane::fwupdate
