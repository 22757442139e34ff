#include "platform/log/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using corvane::platform::DiagnosticLevel;
using corvane::platform::DiagnosticSinkScope;
using corvane::platform::ReportDiagnostic;

using Received = std::vector<std::pair<DiagnosticLevel, std::string>>;

DiagnosticSinkScope Recording(Received& into)
{
    return DiagnosticSinkScope(
        [&into](DiagnosticLevel level, const std::string& text) { into.emplace_back(level, text); });
}

TEST(Diagnostics, GoToStandardErrorAndToTheSinkAttachedLast)
{
    Received first;
    Received second;
    testing::internal::CaptureStderr();
    ReportDiagnostic(DiagnosticLevel::Error, "before any sink");
    {
        const auto outer = Recording(first);
        ReportDiagnostic(DiagnosticLevel::Warning, "to the first");
        {
            const auto inner = Recording(second);
            ReportDiagnostic(DiagnosticLevel::Error, "to the second");
        }
        ReportDiagnostic(DiagnosticLevel::Error, "to the first again");
    }
    ReportDiagnostic(DiagnosticLevel::Warning, "after both");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "before any sink\nto the first\nto the second\nto the first again\nafter both\n");
    EXPECT_EQ(first,
              (Received{{DiagnosticLevel::Warning, "to the first"}, {DiagnosticLevel::Error, "to the first again"}}));
    EXPECT_EQ(second, (Received{{DiagnosticLevel::Error, "to the second"}}));
}

} // namespace
