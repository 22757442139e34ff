#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace corvane::analytic {

// A file that appears under its name only when it is complete: it is written
// to a hidden temporary file in the same folder, which Commit renames over
// the name and the destructor removes when it was not committed.
class AtomicFile {
public:
    // Nothing when the temporary file cannot be created.
    static std::unique_ptr<AtomicFile> Create(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Write(const char* data, std::size_t size);
    // Empties the file for another attempt.
    bool Reset();
    bool Commit();

private:
    AtomicFile(int fd, std::filesystem::path temporary, std::filesystem::path target);

    int fd_;
    std::filesystem::path temporary_;
    std::filesystem::path target_;
    bool committed_ = false;
};

} // namespace corvane::analytic
