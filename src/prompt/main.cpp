// Started by the user's service manager when the camera is plugged in (and by
// a reminder): offers the firmware update in the window when it is due.
#include "app/CorvaGenUtil.h"
#include "platform/memory/LargeBlocks.h"
#include "prompt/PromptCommandLine.h"
#include "prompt/SystemPromptServices.h"

#include <algorithm>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace corvane;
    const prompt::PromptArguments arguments = prompt::ReadPromptArguments({argv + 1, argv + argc});
    switch (arguments.request) {
    case prompt::PromptRequest::Help:
        std::cout << prompt::PromptUsage() << std::flush;
        return std::cout ? 0 : 1;
    case prompt::PromptRequest::Version:
        std::cout << "corva-fwupdate-prompt " << app::CorvaGenUtil::GetBundleVersion().toStdString() << std::endl;
        return std::cout ? 0 : 1;
    case prompt::PromptRequest::Misused:
        std::cerr << "corva-fwupdate-prompt: it takes no argument but --camera PLACE, --help or --version\n\n"
                  << prompt::PromptUsage();
        return 1;
    case prompt::PromptRequest::Run:
        break;
    }
    platform::ReturnLargeBlocksWhenFreed();
    // Stop signals keep their default action: the choices file is replaced
    // whole or not at all, and the window's own signals reach it from the
    // service manager through the unit's control group.
    const auto outcomes = prompt::RunPrompt(prompt::SystemPromptServices(), arguments.camera);
    return std::ranges::find(outcomes, prompt::PromptOutcome::ChoiceNotKept) == outcomes.end() ? 0 : 1;
}
