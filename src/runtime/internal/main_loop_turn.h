// runtime/internal/main_loop_turn.h — one turn of the GLib main loop with a deadline, for the desktop's waits.
#pragma once

#include <glib.h>

// Handles what the main loop has ready, or waits for it timeoutMs at the most (main thread only); true when
// something was handled. It asks the poll for no longer than that, so no timer of its own is needed.
bool turnMainLoop(int timeoutMs);
// The same, waiting until untilUs (monotonic time) at the latest.
bool turnMainLoopUntil(gint64 untilUs);
