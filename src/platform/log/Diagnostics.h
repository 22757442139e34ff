#pragma once

#include <functional>
#include <string>

namespace corvane::platform {

enum class DiagnosticLevel {
    Error,
    Warning,
    // For the run's log only: how the platform reached a camera.
    Info,
};

using DiagnosticSink = std::function<void(DiagnosticLevel, const std::string&)>;

// A message of the platform layer for whoever runs the program (a camera
// that cannot be opened, a state file that cannot be written): written to
// standard error, and handed to the attached sink, the run's log, when there
// is one. Info messages go to the sink alone.
void ReportDiagnostic(DiagnosticLevel level, const std::string& text);

// Hands the diagnostics to the sink from construction until the object goes;
// of several, the one attached last receives them. The first sink of the
// process is handed at once the messages reported before it (a few dozen). The sink is called under
// a lock of its own and must not report diagnostics itself.
class DiagnosticSinkScope {
public:
    explicit DiagnosticSinkScope(DiagnosticSink sink);
    ~DiagnosticSinkScope();
    DiagnosticSinkScope(const DiagnosticSinkScope&) = delete;
    DiagnosticSinkScope& operator=(const DiagnosticSinkScope&) = delete;

private:
    const DiagnosticSink* sink_;
};

} // namespace corvane::platform
