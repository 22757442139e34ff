#pragma once

#include "util/ILogger.h"

#include <functional>
#include <string>

namespace corvane::fwupdate::backend {

// Where the device and image helpers of a task send their log lines: the
// owning task's logger.
using TaskLog = std::function<void(const std::string& message, util::LogLevel level)>;

} // namespace corvane::fwupdate::backend
