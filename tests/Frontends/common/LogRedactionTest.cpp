/*
 * Checks Redacted, which rewrites log text by replacing known home folders with ~ and known user
 * and host names with <user> and <host>. It does this only where a folder or name stands whole, so
 * longer names, other words and other paths stay as they are. A root, empty or double-slash home
 * folder and empty names leave the text unchanged. PersonalDetails::OfThisProcess must find at
 * least one home folder, one user name and one host name for the running process.
 */
#include "Frontends/common/LogRedaction.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::test {
namespace {

using frontend::PersonalDetails;
using frontend::Redacted;

TEST(LogRedaction, LeavesOutHomeFoldersUserAndHostNamesWhereTheyStandWhole)
{
    // Both home folders map to ~, with or without a trailing slash: /var/lib/ana/images/v.bin
    // becomes ~/images/v.bin, and a bare /home/ana becomes ~.
    const PersonalDetails details{{"/home/ana/", "/var/lib/ana"}, {"ana"}, {"ana-desk.lab.example", "ana-desk"}};
    const struct {
        const char* log;
        const char* sent;
    } cases[] = {
        {"Log: /home/ana/.local/state/CorvaneDFU/x.log", "Log: ~/.local/state/CorvaneDFU/x.log"},
        {"at /home/ana", "at ~"},
        {"/var/lib/ana/images/v.bin and /home/ana/", "~/images/v.bin and ~/"},
        // Only whole names and folders.
        {"/home/anabel/x and banana, ana_b", "/home/anabel/x and banana, ana_b"},
        {"user ana on ana-desk.lab.example (ana-desk)", "user <user> on <host> (<host>)"},
        {"ana-desktop", "ana-desktop"},
        {"for ana. At ana-desk.", "for <user>. At <host>."},
        {"ana.b and ana-desk.lab", "ana.b and ana-desk.lab"},
        {"Device: Corva Camera, 2.6.5012\n", "Device: Corva Camera, 2.6.5012\n"},
    };
    for (const auto& [log, sent] : cases)
        EXPECT_EQ(Redacted(log, details), sent) << log;
}

TEST(LogRedaction, ARootOrEmptyHomeFolderAndEmptyNamesChangeNothing)
{
    const PersonalDetails details{{"/", "", "//"}, {""}, {""}};
    EXPECT_EQ(Redacted("/usr/share/corva-fwupdate/x", details), "/usr/share/corva-fwupdate/x");
}

TEST(LogRedaction, ThisProcessNamesItsHomeUserAndHost)
{
    const PersonalDetails details = PersonalDetails::OfThisProcess();
    EXPECT_FALSE(details.homeFolders.empty());
    EXPECT_FALSE(details.userNames.empty());
    EXPECT_FALSE(details.hostNames.empty());
}

} // namespace
} // namespace corvane::test
