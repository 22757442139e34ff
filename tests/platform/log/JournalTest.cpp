/*
 * Checks SendToJournal through CaptureJournal, which runs the given body and gives back its exit
 * status, the journal entries it collected and whether a mount namespace was available. One test
 * checks that the message, priority, identifier and extra fields arrive as sent, including a value
 * that holds a newline. The other checks that a missing journal socket still counts as success.
 */
#include "platform/log/Journal.h"

#include "support/JournalStandIn.h"

#include <gtest/gtest.h>

#include <syslog.h>

namespace {

using corvane::platform::SendToJournal;
using corvane::test::CaptureJournal;

TEST(Journal, AnEntryReachesTheJournalUnderTheProgramsNameWithItsFields)
{
    const auto capture = CaptureJournal([] {
        return SendToJournal(LOG_ERR, "Update of SN1 failed",
                             {{"CORVA_CAMERA_SERIAL", "SN1"}, {"CORVA_VERSIONS_AFTER", "VIDEO=2.6.5012\nEEPROM=1.6"}})
                   ? 0
                   : 1;
    });
    if (!capture.available)
        GTEST_SKIP() << "no mount namespace on this machine";
    EXPECT_EQ(capture.status, 0);
    ASSERT_EQ(capture.entries.size(), 1u);
    const auto& entry = capture.entries[0];
    EXPECT_EQ(entry.at("MESSAGE"), "Update of SN1 failed");
    // LOG_ERR is syslog priority 3, which the entry carries as text.
    EXPECT_EQ(entry.at("PRIORITY"), "3");
    EXPECT_EQ(entry.at("SYSLOG_IDENTIFIER"), "corva-fwupdate");
    EXPECT_EQ(entry.at("CORVA_CAMERA_SERIAL"), "SN1");
    EXPECT_EQ(entry.at("CORVA_VERSIONS_AFTER"), "VIDEO=2.6.5012\nEEPROM=1.6");
}

TEST(Journal, NoJournalIsNoError)
{
    const auto capture = CaptureJournal([] {
        // Removing the socket inside the body leaves SendToJournal nothing to reach. It must still
        // return true, giving status 0, and no entry is captured.
        unlink("/run/systemd/journal/socket");
        return SendToJournal(LOG_INFO, "nobody hears this") ? 0 : 1;
    });
    if (!capture.available)
        GTEST_SKIP() << "no mount namespace on this machine";
    EXPECT_EQ(capture.status, 0);
    EXPECT_TRUE(capture.entries.empty());
}

} // namespace
