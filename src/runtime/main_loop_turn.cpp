// One turn of the GLib main loop with a deadline, shared by the waits of the desktop layer's GLib parts.
#include "runtime/internal/main_loop_turn.h"

#include <algorithm>

namespace {

gboolean onWake(gpointer woke)
{
    *static_cast<bool *>(woke) = true;
    return G_SOURCE_REMOVE;
}

} // namespace

void turnMainLoopUntil(gint64 untilUs)
{
    bool woke = false;
    gint64 leftMs = std::max<gint64>((untilUs - g_get_monotonic_time() + 999) / 1000, 0);
    guint wake = g_timeout_add_full(G_PRIORITY_LOW, guint(leftMs), onWake, &woke, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    if (!woke)
        g_source_remove(wake);
}
