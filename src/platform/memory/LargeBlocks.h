#pragma once

namespace corvane::platform {

// Makes every block of 1 MiB or more a mapping of its own, given back to the
// system as soon as it is freed. By default the C library raises that size
// to the largest block freed so far and keeps freed memory for later use, so
// a firmware image loaded again or dropped would go on counting against
// the process for the rest of the run. Call once at start, before any
// thread.
void ReturnLargeBlocksWhenFreed();

} // namespace corvane::platform
