// runtime/internal/raw_keys.h — physical keys on their way from the desktop backend to the polled keyboard.
#pragma once

#include <cstdint>

// Every key going down or up in one of our windows, by its X11/evdev hardware key code, for the game's polled
// keyboard (shortcuts and lists see the same keys as usual). Only one listener. Lives in runtime/window.cpp.
using RawKeyListener = void (*)(int64_t window, int64_t hardwareKeycode, bool pressed);
void window_set_raw_key_listener(RawKeyListener listener);

// X11/evdev key code to the scan code of the same physical key; 0 when unknown. Lives in runtime/keyboard.cpp.
int64_t scanCodeOfHardwareKey(int64_t hardwareKeycode);
