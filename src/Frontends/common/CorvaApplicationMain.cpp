#include "Frontends/common/WindowFace.h"

#include <iostream>

namespace corvane::frontend {

int CorvaApplicationMain(int, char*[])
{
    std::cerr << "The window is not available in this build. Use --silentupdate to update the camera, or "
                 "--versioninfo to list its firmware versions.\n";
    return 1;
}

} // namespace corvane::frontend
