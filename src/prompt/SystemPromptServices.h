#pragma once

#include "prompt/Prompt.h"

namespace corvane::prompt {

// The unit the udev rule starts in the user's service manager, and which a
// reminder starts again.
inline constexpr const char* kPromptUnit = "corva-fwupdate-prompt.service";

// The prompt on this machine: the switch file, the user's choices file, the
// login manager, the wall clock, the video driver's path to the camera, the
// window program installed beside this one, a timer of the user's service
// manager for reminders and standard error, which the journal collects.
PromptServices SystemPromptServices();

} // namespace corvane::prompt
