#pragma once

#include "prompt/Prompt.h"

namespace corvane::prompt {

// The unit a reminder starts in the user's service manager; it looks at every
// attached camera. A plug-in starts an instance of corva-fwupdate-prompt@
// for the place of the camera plugged in instead.
inline constexpr const char* kPromptUnit = "corva-fwupdate-prompt.service";

// The prompt on this machine: the switch file, the user's choices file, the
// login manager, the wall clock, the video driver's path to the camera, the
// window program installed beside this one, a timer of the user's service
// manager for reminders and standard error, which the journal collects.
PromptServices SystemPromptServices();

} // namespace corvane::prompt
