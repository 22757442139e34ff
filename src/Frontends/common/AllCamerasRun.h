#pragma once

#include "Frontends/common/ConsoleRun.h"

namespace corvane::fwupdate::clifrontend {

// The command-line face on every camera attached (--all-cameras): each
// camera listed and, unless only listing, updated on a thread of its own,
// side by side, under its own lock and power check; its console and log
// lines begin with its place. Returns the exit status that sums the
// cameras' up (see SumOutcomes).
int RunAllCameras(const ConsoleRunOptions& options);

} // namespace corvane::fwupdate::clifrontend
