// progtools/text_window.h — a longer text shown in a window of its own, for the player to read at leisure with
// the screen reader (line by line with the arrow keys) and then dismiss.
#pragma once

#include <cstdint>
#include <string>

constexpr int64_t TEXT_WINDOW = 100;
constexpr int64_t TEXT_WINDOW_LABEL = 101;    // announced as the name of the text area
constexpr int64_t TEXT_WINDOW_AREA = 102;     // the text, read-only
constexpr int64_t TEXT_WINDOW_BUTTON = 103;   // dismisses the window; the window's default button
constexpr int64_t TEXT_WINDOW_DISMISS = 111;  // the command of Return and Escape in the window

// Shows the text in window 100, maximized, and returns once the player dismissed it: the text when dismissed by
// Return or Escape (while the text or the button has the focus) or by the button; the empty text when the window
// cannot be opened or a close request comes for any window. The window is gone when it returns; the window that
// new controls go into is still window 100's number, so the caller chooses its own again (useWindow).
std::string textWindow(const std::string &title, const std::string &label, const std::string &text,
                       const std::string &buttonText);
