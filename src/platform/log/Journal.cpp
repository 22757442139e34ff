/*
 * Builds one journal entry from MESSAGE, PRIORITY, SYSLOG_IDENTIFIER and the caller's fields, each
 * a NAME=value string, and hands them to sd_journal_sendv in one call.
 */
#include "platform/log/Journal.h"

#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <string>

namespace corvane::platform {

bool SendToJournal(int priority, std::string_view message, const std::vector<JournalField>& fields)
{
    std::vector<std::string> items;
    items.reserve(fields.size() + 3);
    items.push_back("MESSAGE=" + std::string(message));
    items.push_back("PRIORITY=" + std::to_string(priority));
    items.push_back(std::string("SYSLOG_IDENTIFIER=") + kJournalIdentifier);
    for (const JournalField& field : fields)
        items.push_back(field.name + "=" + field.value);
    // Built only once items is complete, so no later push_back moves the strings these iovecs
    // point into.
    std::vector<iovec> vector;
    vector.reserve(items.size());
    for (std::string& item : items)
        vector.push_back({item.data(), item.size()});
    return sd_journal_sendv(vector.data(), static_cast<int>(vector.size())) == 0;
}

} // namespace corvane::platform
