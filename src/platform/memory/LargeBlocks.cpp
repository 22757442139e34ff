#include "platform/memory/LargeBlocks.h"

#include <malloc.h>

namespace corvane::platform {

void ReturnLargeBlocksWhenFreed()
{
    constexpr int kLargeBlockBytes = 1 << 20;
    // Set by hand, it stays where it is set.
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

} // namespace corvane::platform
