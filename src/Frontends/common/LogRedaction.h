#pragma once

#include <string>
#include <vector>

namespace corvane::frontend {

// What in a run's log names the person and the computer rather than the
// camera.
struct PersonalDetails {
    std::vector<std::string> homeFolders;
    std::vector<std::string> userNames;
    std::vector<std::string> hostNames;

    // This process's user (HOME and the account's home folder, USER, LOGNAME
    // and the account's name) and host (its name, and its first label).
    static PersonalDetails OfThisProcess();
};

// The log as it may leave the machine: a home folder becomes "~", a user
// name "<user>" and a host name "<host>", each only where it stands whole
// (not inside a longer name or path component). A home folder that is the
// root folder is left alone.
std::string Redacted(std::string log, const PersonalDetails& details);

} // namespace corvane::frontend
