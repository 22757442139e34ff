// Started by the user's service manager when the camera is plugged in (and by
// a reminder): offers the firmware update in the window when it is due.
#include "platform/memory/LargeBlocks.h"
#include "prompt/SystemPromptServices.h"

int main()
{
    using namespace corvane;
    platform::ReturnLargeBlocksWhenFreed();
    // Stop signals keep their default action: the choices file is replaced
    // whole or not at all, and the window's own signals reach it from the
    // service manager through the unit's control group.
    const prompt::PromptOutcome outcome = prompt::RunPrompt(prompt::SystemPromptServices());
    return outcome == prompt::PromptOutcome::ChoiceNotKept ? 1 : 0;
}
