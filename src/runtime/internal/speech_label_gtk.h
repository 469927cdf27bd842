// runtime/internal/speech_label_gtk.h — the speech label on the GTK desktop: notifications that take turns, and the
// queue that paces lines for the screen reader (why both exist: speech_label_gtk.cpp). Private to
// runtime/window_gtk.cpp. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

GtkWidget *speech_label_create(int64_t gadget, const std::string &text);  // the status bar to put in the window
void speech_label_destroy(int64_t gadget);          // before its widgets go; lines still waiting are dropped
void speech_label_say(int64_t gadget, const std::string &text);   // shown now, or once the lines before it were
void speech_label_say_again(int64_t gadget);        // the current line once more, unless a line is still waiting
void speech_label_finish(int64_t maxMs);            // shows every waiting line, turning the main loop; at most maxMs
