#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvane::test {

// One entry as the journal received it: its fields by name.
using JournalEntry = std::map<std::string, std::string>;

struct JournalCapture {
    // False when this machine cannot give a process a /run of its own (no
    // mount namespace); nothing ran then.
    bool available = false;
    // What `body` returned.
    int status = -1;
    std::vector<JournalEntry> entries;
};

// Runs `body` in a child process whose /run is empty but for a stand-in of
// the journal's socket, and collects what reached it, as the journal's
// native protocol sends it. Works where no journal runs.
JournalCapture CaptureJournal(const std::function<int()>& body);

} // namespace corvane::test
