#pragma once

#include "Frontends/common/ConsoleRun.h"

#include <filesystem>

namespace corvane::fwupdate::clifrontend {

// --history: the updates recorded on this machine in `directory`, oldest
// first, one line each, or with --json as a document. 0, or 1 when the
// history cannot be read or written out.
int PrintHistory(const std::filesystem::path& directory, const ConsoleRunOptions& options);

} // namespace corvane::fwupdate::clifrontend
