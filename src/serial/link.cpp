/*
 * Marks the calling thread as barred from line work; in debug builds, an exchange or port opening
 * started on that thread then aborts.
 */
#include "serial/link.h"

#include <cstdio>
#include <cstdlib>

namespace veltrano {
namespace {
// Each thread has its own flag, so marking one thread leaves every other thread free to work the
// line.
thread_local bool tForbidden = false;
}  // namespace

void ForbidLinkWorkOnThisThread() { tForbidden = true; }

void CheckLinkWorkAllowed() {
#ifndef NDEBUG
    // Release builds compile this check out, so a marked thread goes on unchecked there.
    if (tForbidden) {
        std::fputs("veltrano: the window's thread started an exchange or opened the port\n", stderr);
        std::abort();
    }
#endif
}

}  // namespace veltrano
