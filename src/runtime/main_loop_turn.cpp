// One turn of the GLib main loop with a deadline: every wait of the desktop layer turns it.
#include "runtime/internal/main_loop_turn.h"

#include <algorithm>
#include <vector>

namespace {

// Shared by every turn; it starts with room for 32 descriptors and only ever grows.
std::vector<GPollFD> pollFds(32);

} // namespace

bool turnMainLoop(int timeoutMs)
{
    GMainContext *ctx = g_main_context_default();
    if (!g_main_context_acquire(ctx))
        return false;
    gint priority = 0;
    g_main_context_prepare(ctx, &priority);
    gint timeout = 0;
    gint n = 0;
    // The query returns how many descriptors it needs; when that exceeds the buffer, the buffer
    // grows and the query runs again.
    while ((n = g_main_context_query(ctx, priority, &timeout, pollFds.data(), gint(pollFds.size()))) >
           gint(pollFds.size()))
        pollFds.resize(size_t(n));
    // A negative timeout from GLib means no deadline of its own, so the caller's timeout is used
    // instead.
    if (timeout < 0 || timeout > timeoutMs)
        timeout = timeoutMs;
    g_main_context_get_poll_func(ctx)(pollFds.data(), guint(n), timeout);
    bool ready = g_main_context_check(ctx, priority, pollFds.data(), n);
    if (ready)
        g_main_context_dispatch(ctx);
    g_main_context_release(ctx);
    return ready;
}

bool turnMainLoopUntil(gint64 untilUs)
{
    // Rounds up to whole milliseconds, so 1500 µs left waits 2 ms; a deadline already passed gives
    // 0, a poll that does not block.
    return turnMainLoop(int(std::max<gint64>((untilUs - g_get_monotonic_time() + 999) / 1000, 0)));
}
