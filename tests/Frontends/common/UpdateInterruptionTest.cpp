/*
 * Drives UpdateInterruption through scripted steps (update start, update end and signal) on one
 * object, and collects what its log callback and its stop callback receive so they can be compared
 * with each case's expected lines and statuses. A signal with no update running logs a warning and
 * stops with status 1. The first signal during an update only warns. A second signal during the
 * same update logs an error and stops. Ending the update makes the next signal stop again.
 */
#include "Frontends/common/UpdateInterruption.h"

#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using corvane::fwupdate::clifrontend::UpdateInterruption;
using corvane::test::LogEntry;
using corvane::util::LogLevel;

// Follows "Interrupted by <NAME>: " for the first signal during an update.
const std::string kGoesOn =
    "the update goes on: interrupting it may leave the camera unusable; send the signal again to stop now";
// Starts with a colon because it follows "Interrupted again by <NAME>" with no separator.
const std::string kStopped =
    ": stopping now, in the middle of the update. The camera may be left unusable; power cycle it and run the update "
    "again.";

// The signal number is read only for Signal steps; Start and End steps leave it 0.
struct Step {
    enum Kind { Start, End, Signal } kind;
    int signal = 0;
};

struct InterruptionCase {
    std::string label;
    std::vector<Step> steps;
    std::vector<LogEntry> log;
    // The statuses the process was stopped with, in order.
    std::vector<int> stops;

    friend void PrintTo(const InterruptionCase& c, std::ostream* out) { *out << c.label; }
};

class Interruption : public testing::TestWithParam<InterruptionCase> {};

TEST_P(Interruption, TheFirstSignalOfAnUpdateIsLoggedAndTheNextStops)
{
    std::vector<LogEntry> log;
    std::vector<int> stops;
    // The stop callback only records the status and does not end the process, so steps after a
    // stop still run and can log again.
    UpdateInterruption interruption(
        [&](LogLevel level, const std::string& text) {
            log.push_back({level, text});
        },
        [&](int status) { stops.push_back(status); });
    // Steps run in order on the same object, so each step sees the state left by the earlier ones.
    for (const auto& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Start:
            interruption.UpdateStarting();
            break;
        case Step::End:
            interruption.UpdateEnded();
            break;
        case Step::Signal:
            interruption.OnSignal(step.signal);
            break;
        }
    }
    EXPECT_EQ(log, GetParam().log);
    EXPECT_EQ(stops, GetParam().stops);
}

// Test names come from the labels, so each label must be unique and a valid test-name identifier.
INSTANTIATE_TEST_SUITE_P(
    Signals, Interruption,
    testing::Values(
        InterruptionCase{"WithoutAnUpdate",
                         {{Step::Signal, SIGTERM}},
                         {{LogLevel::Warning, "Interrupted by SIGTERM: stopping now. No update was running."}},
                         {1}},
        InterruptionCase{"OnceDuringAnUpdate",
                         {{Step::Start}, {Step::Signal, SIGINT}},
                         {{LogLevel::Warning, "Interrupted by SIGINT: " + kGoesOn}},
                         {}},
        InterruptionCase{"TwiceDuringAnUpdate",
                         {{Step::Start}, {Step::Signal, SIGINT}, {Step::Signal, SIGHUP}},
                         {{LogLevel::Warning, "Interrupted by SIGINT: " + kGoesOn},
                          {LogLevel::Error, "Interrupted again by SIGHUP" + kStopped}},
                         {1}},
        InterruptionCase{"AfterTheUpdateEnded",
                         {{Step::Start}, {Step::Signal, SIGINT}, {Step::End}, {Step::Signal, SIGINT}},
                         {{LogLevel::Warning, "Interrupted by SIGINT: " + kGoesOn},
                          {LogLevel::Warning, "Interrupted by SIGINT: stopping now. No update was running."}},
                         {1}}),
    [](const testing::TestParamInfo<InterruptionCase>& info) { return info.param.label; });

} // namespace
