#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The system journal, where administrators look for what ran on a machine
// (`journalctl -t corva-fwupdate`).

inline constexpr const char* kJournalIdentifier = "corva-fwupdate";

struct JournalField {
    // Capitals, digits and underscores, not starting with an underscore.
    std::string name;
    std::string value;
};

// One entry under the program's identifier with its syslog priority
// (LOG_INFO, LOG_ERR, ...) and fields of its own. Where no journal runs
// this does nothing and is no error; false when a running journal did not
// take the entry. The caller goes on either way.
bool SendToJournal(int priority, std::string_view message, const std::vector<JournalField>& fields = {});

} // namespace corvane::platform
