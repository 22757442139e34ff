/*
 * Defines the console's one lock and the standard-output stream whose writes take it.
 */
#include "Frontends/common/sync_basic_ostream.h"

#include <iostream>

namespace corvane::fwupdate::clifrontend {

std::mutex& ConsoleMutex()
{
    static std::mutex mutex;
    return mutex;
}

sync_basic_ostream<char> scout(std::cout);

} // namespace corvane::fwupdate::clifrontend
