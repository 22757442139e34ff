#pragma once

#include "fwupdate/IImageProvider.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::test {

// An image held in memory. It opens even when empty, so that a task can be
// shown an empty image, and its contents can be swapped while it is open.
class MemoryImageProvider : public fwupdate::IImageProvider {
public:
    explicit MemoryImageProvider(std::string contents = {}) { SetContents(std::move(contents)); }

    void SetContents(std::string contents)
    {
        std::lock_guard lock(mutex_);
        contents_.assign(contents.begin(), contents.end());
    }

    // Makes GetContents fail.
    std::atomic<bool> copyFails{false};

    bool Open() override { return open_ = true; }
    void Close() override { open_ = false; }
    bool IsOpen() override { return open_; }
    std::string GetSourceType() const override { return "memory"; }
    std::string GetSourceName() const override { return "MEMORY"; }
    std::vector<unsigned char> GetContents() const override
    {
        std::lock_guard lock(mutex_);
        return contents_;
    }
    bool GetContents(std::vector<unsigned char>& contents) const override
    {
        if (copyFails)
            return false;
        std::lock_guard lock(mutex_);
        contents = contents_;
        return true;
    }
    bool WriteTo(std::string) const override { return false; }

private:
    mutable std::mutex mutex_;
    std::vector<unsigned char> contents_;
    std::atomic<bool> open_{false};
};

} // namespace corvane::test
