#pragma once

namespace corvane::platform {

// Which of standard output and standard error the process was started with.
struct StandardStreams {
    bool outputOpen = true;
    bool errorOpen = true;
};

// Run first thing in main. A standard stream the process was started
// without gets /dev/null, so that no file opened later takes its number and
// receives console lines; a reader that goes away makes a write fail with
// EPIPE instead of ending the process. Says which streams were open.
StandardStreams SecureStandardStreams();

} // namespace corvane::platform
