// runtime/keyboard.h — the game's polled keyboard: one snapshot of 256 keys per frame, indexed by the scan codes of
// physical key positions (DirectInput numbering: Escape 0x01, Space 0x39, Up 0xC8, Left 0xCB, Right 0xCD, ...).
// Down is a level (true at every read while held), released an edge (true at exactly one read after the key comes
// up). Keys are seen only while the main window is in the foreground: after it loses the foreground, the next
// read fails once (every query answers 0) and the one after starts from a clean slate. Main thread only.
#pragma once

#include <cstdint>

enum : int64_t { KEYBOARD_NONE = 0, KEYBOARD_CREATED = 1, KEYBOARD_ACQUIRED = 2 };

int64_t initKeyboard();                 // nonzero on success; again: nothing happens
void setKeyboardMode(int64_t mode);     // bit 2: system keys stay available; bit 1 (layout letters) is not used
int64_t readKeyboard();                 // 1 when a fresh snapshot was taken, 0 when the read failed
int64_t keyDown(int64_t code);          // 1 while down at the last read
int64_t keyReleased(int64_t code);      // 1 when it came up at the last read
int64_t keyboardState();                // KEYBOARD_NONE, _CREATED or _ACQUIRED
int64_t keyboardAcquisitions();         // how often a read has started from a clean slate so far (never goes down)
int64_t renderAreaActive();             // 1 while the main window is the foreground window
void keyboard_forget_keys();            // the keys down or tapped until now were someone else's (a menu's): each
                                        // counts again once it has been released and pressed anew
void shutdownKeyboard();
