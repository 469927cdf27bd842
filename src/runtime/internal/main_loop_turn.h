// runtime/internal/main_loop_turn.h — one turn of the GLib main loop with a deadline, for the desktop's own waits.
#pragma once

#include <glib.h>

// Handles what the main loop has ready, or waits for it until untilUs (monotonic time) at the latest. The wake-up
// at the deadline has a low priority, so that whatever else is ready at that moment is handled first.
void turnMainLoopUntil(gint64 untilUs);
