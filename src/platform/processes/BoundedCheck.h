#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace corvane::platform {

// Runs a check that may block for good (a request to a peer that takes the
// connection and never answers) in a child process of its own, and waits for
// its answer at most the bound. The child is killed when the bound has
// passed, and dies with this process. The check's answer; nothing when it
// gave none in time (it blocked, or died) or could not be started.
std::optional<bool> CheckWithin(std::chrono::milliseconds bound, const std::function<bool()>& check);

} // namespace corvane::platform
