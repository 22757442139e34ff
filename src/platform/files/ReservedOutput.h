#pragma once

#include "platform/files/FileDescriptor.h"

#include <string_view>

namespace corvane::platform {

// Keeps standard output for one document that a program writes at its end,
// for a reader that parses it (a fleet tool): from construction on, whatever
// the process writes to standard output, its own console lines or a
// library's, goes to standard error instead.
class ReservedOutput {
public:
    // Flushes what was written to standard output so far, which stays there.
    ReservedOutput();
    ReservedOutput(const ReservedOutput&) = delete;
    ReservedOutput& operator=(const ReservedOutput&) = delete;

    // Writes the text to the real standard output, whole; 0, or the errno
    // of the write that failed (a full disk, a reader gone away).
    int Write(std::string_view text) const;

private:
    FileDescriptor output_;
};

} // namespace corvane::platform
