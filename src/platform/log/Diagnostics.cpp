#include "platform/log/Diagnostics.h"

#include <iostream>
#include <list>
#include <mutex>

namespace corvane::platform {

namespace {

struct Sinks {
    std::mutex mutex;
    // A list, so that the entries stay where they are while others come and go.
    std::list<DiagnosticSink> attached;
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
}

DiagnosticSinkScope::DiagnosticSinkScope(DiagnosticSink sink)
{
    Sinks& sinks = AllSinks();
    std::lock_guard lock(sinks.mutex);
    sink_ = &sinks.attached.emplace_back(std::move(sink));
}

DiagnosticSinkScope::~DiagnosticSinkScope()
{
    Sinks& sinks = AllSinks();
    std::lock_guard lock(sinks.mutex);
    sinks.attached.remove_if([this](const DiagnosticSink& sink) { return &sink == sink_; });
}

} // namespace corvane::platform
