/*
 * Checks that ReportDiagnostic writes each text, ended by a newline, to standard error and also
 * hands its level and text to the sink scope made last. When an inner scope ends, the scope made
 * before it gets the reports again. Recording makes such a scope that appends into a vector owned
 * by the caller. A death test, run in a fresh process, checks that reports made before any sink
 * exists go to the first sink and to no later one.
 */
#include "platform/log/Diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvane::platform::DiagnosticLevel;
using corvane::platform::DiagnosticSinkScope;
using corvane::platform::ReportDiagnostic;

using Received = std::vector<std::pair<DiagnosticLevel, std::string>>;

// The lambda holds `into` by reference, so the returned scope must not outlive the vector it
// appends to.
DiagnosticSinkScope Recording(Received& into)
{
    return DiagnosticSinkScope(
        [&into](DiagnosticLevel level, const std::string& text) { into.emplace_back(level, text); });
}

TEST(Diagnostics, GoToStandardErrorAndToTheSinkAttachedLast)
{
    Received first;
    Received second;
    // Capture starts before the first report so that all four lines, including the one sent with
    // no sink attached, land in the captured text.
    testing::internal::CaptureStderr();
    {
        const auto outer = Recording(first);
        ReportDiagnostic(DiagnosticLevel::Warning, "to the first");
        {
            const auto inner = Recording(second);
            ReportDiagnostic(DiagnosticLevel::Error, "to the second");
        }
        ReportDiagnostic(DiagnosticLevel::Error, "to the first again");
    }
    // Both scopes have ended, so this report reaches standard error only and neither vector.
    ReportDiagnostic(DiagnosticLevel::Warning, "after both");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the first\nto the second\nto the first again\nafter both\n");
    EXPECT_EQ(first,
              (Received{{DiagnosticLevel::Warning, "to the first"}, {DiagnosticLevel::Error, "to the first again"}}));
    EXPECT_EQ(second, (Received{{DiagnosticLevel::Error, "to the second"}}));
}

// Ends the process with 0 when the first sink is handed what came before it
// and a later one is not.
[[noreturn]] void ReportEarlyThenAttach()
{
    ReportDiagnostic(DiagnosticLevel::Error, "profile unusable");
    ReportDiagnostic(DiagnosticLevel::Info, "camera path");
    Received first;
    Received second;
    {
        const auto sink = Recording(first);
        ReportDiagnostic(DiagnosticLevel::Warning, "later");
    }
    const auto sink = Recording(second);
    const Received expected{{DiagnosticLevel::Error, "profile unusable"},
                            {DiagnosticLevel::Info, "camera path"},
                            {DiagnosticLevel::Warning, "later"}};
    // The result is an exit code, not assertions, because this runs in a child process whose exit
    // code alone is checked. It exits 0 when `first` got the two early reports and then "later",
    // in that order, and `second` got nothing.
    std::exit(first == expected && second.empty() ? 0 : 1);
}

TEST(Diagnostics, TheFirstSinkOfTheProcessIsHandedWhatCameBefore)
{
    // In a process of its own, where no sink has come yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe death test style starts the test binary afresh, so ReportEarlyThenAttach runs
    // where no sink has yet been attached. The empty pattern puts no demand on standard error.
    EXPECT_EXIT(ReportEarlyThenAttach(), testing::ExitedWithCode(0), "");
}

} // namespace
