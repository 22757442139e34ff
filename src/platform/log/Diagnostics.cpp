#include "platform/log/Diagnostics.h"

#include <iostream>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane::platform {

namespace {

// Messages reported before the first sink came are handed to it: the run's
// log is set up after the USB host, whose problems (a profile or state file
// that cannot be used) belong in it too. A few are kept, for a process that
// never attaches one.
constexpr std::size_t kMostEarlyMessages = 32;

struct Sinks {
    std::mutex mutex;
    // A list, so that the entries stay where they are while others come and go.
    std::list<DiagnosticSink> attached;
    bool everAttached = false;
    std::vector<std::pair<DiagnosticLevel, std::string>> early;
};

// Never destroyed: a USB host may still report while the process's statics go.
Sinks& AllSinks()
{
    static Sinks* const sinks = new Sinks;
    return *sinks;
}

} // namespace

void ReportDiagnostic(DiagnosticLevel level, const std::string& text)
{
    Sinks& sinks = AllSinks();
    std::lock_guard lock(sinks.mutex);
    if (level != DiagnosticLevel::Info)
        std::cerr << text << std::endl;
    if (!sinks.attached.empty())
        sinks.attached.back()(level, text);
    else if (!sinks.everAttached && sinks.early.size() < kMostEarlyMessages)
        sinks.early.emplace_back(level, text);
}

DiagnosticSinkScope::DiagnosticSinkScope(DiagnosticSink sink)
{
    Sinks& sinks = AllSinks();
    std::lock_guard lock(sinks.mutex);
    sink_ = &sinks.attached.emplace_back(std::move(sink));
    if (!std::exchange(sinks.everAttached, true)) {
        for (const auto& [level, text] : sinks.early)
            (*sink_)(level, text);
        sinks.early.clear();
    }
}

DiagnosticSinkScope::~DiagnosticSinkScope()
{
    Sinks& sinks = AllSinks();
    std::lock_guard lock(sinks.mutex);
    sinks.attached.remove_if([this](const DiagnosticSink& sink) { return &sink == sink_; });
}

} // namespace corvane::platform
