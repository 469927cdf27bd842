// The X server tells us every key that goes down or up in our window; this keeps which physical keys are down and
// turns that into the per-frame snapshot the game reads, as a polled keyboard device would.
#include "runtime/keyboard.h"

#include "runtime/internal/raw_keys.h"
#include "runtime/window.h"

#include <array>
#include <cstring>

namespace {

struct KeyboardState {
    int64_t state = KEYBOARD_NONE;
    int64_t mode = 0;
    std::array<bool, 256> physical{};      // down right now, as the window reported
    std::array<bool, 256> wentDown{};      // went down since the last read (and may be up again already)
    std::array<int64_t, 256> pressedIn{};  // how many foreground losses the window had when the key went down
    std::array<int64_t, 256> pressedAfter{};  // how many times the keys had been forgotten when it went down
    int64_t forgotten = 0;                 // how many times the keys have been forgotten
    std::array<uint8_t, 256> keys{};       // 0 up, 1 down, 2 released at the last read
    bool anyDown = false, anyReleased = false;
    int64_t deactivationsSeen = 0;
};
KeyboardState kb;
int64_t acquisitions = 0;   // how often the keyboard was acquired since the program started; only grows

void onRawKey(int64_t window, int64_t hardwareKeycode, bool pressed)
{
    if (window != 0)
        return;
    int64_t code = scanCodeOfHardwareKey(hardwareKeycode);
    if (code > 0 && code < 255) {
        kb.physical[size_t(code)] = pressed;
        kb.wentDown[size_t(code)] = kb.wentDown[size_t(code)] || pressed;
        kb.pressedIn[size_t(code)] = windowDeactivations(0);
        kb.pressedAfter[size_t(code)] = kb.forgotten;
    }
}

} // namespace

// X11 key codes are the Linux evdev codes + 8. Evdev numbers the main block like PC scan code set 1; the keys
// that set 1 reaches with an E0 prefix have evdev codes of their own, mapped here to scan code | 0x80.
int64_t scanCodeOfHardwareKey(int64_t hardwareKeycode)
{
    int64_t evdev = hardwareKeycode - 8;
    if (evdev <= 0)
        return 0;
    if (evdev < 0x59)
        return evdev;   // Escape .. F12 and the keypad: the same numbers
    switch (evdev) {
    case 96: return 0x9C;    // keypad Enter
    case 97: return 0x9D;    // Right Control
    case 98: return 0xB5;    // keypad /
    case 99: return 0xB7;    // Print Screen
    case 100: return 0xB8;   // Right Alt
    case 102: return 0xC7;   // Home
    case 103: return 0xC8;   // Up
    case 104: return 0xC9;   // Page Up
    case 105: return 0xCB;   // Left
    case 106: return 0xCD;   // Right
    case 107: return 0xCF;   // End
    case 108: return 0xD0;   // Down
    case 109: return 0xD1;   // Page Down
    case 110: return 0xD2;   // Insert
    case 111: return 0xD3;   // Delete
    case 119: return 0xC5;   // Pause
    case 125: return 0xDB;   // left Windows key
    case 126: return 0xDC;   // right Windows key
    case 127: return 0xDD;   // menu key
    default: return 0;
    }
}

int64_t initKeyboard()
{
    if (kb.state != KEYBOARD_NONE)
        return 1;
    kb = KeyboardState{};
    kb.state = KEYBOARD_CREATED;
    window_set_raw_key_listener(onRawKey);
    return 1;
}

void setKeyboardMode(int64_t mode)
{
    // The window system leaves the system keys to the desktop in any case; only the mode is kept.
    kb.mode = mode;
}

int64_t readKeyboard()
{
    if (kb.state == KEYBOARD_NONE)
        return 0;
    if (kb.state == KEYBOARD_CREATED) {
        // Acquiring: the snapshot starts from a clean slate.
        kb.state = KEYBOARD_ACQUIRED;
        kb.keys.fill(0);
        acquisitions += 1;
        kb.deactivationsSeen = windowDeactivations(0);
    }
    // The window lost the foreground since the last read: the device was lost. This read fails.
    if (!windowActive(0) || windowDeactivations(0) != kb.deactivationsSeen) {
        kb.state = KEYBOARD_CREATED;
        return 0;
    }
    kb.anyDown = kb.anyReleased = false;
    for (size_t code = 0; code < 255; ++code) {
        // A key that went down before the window last lost the foreground may have come up elsewhere unseen. A
        // quick tap, down and up again between two reads (the screen reader may pass on both at once), counts as
        // down at this read and released at the next, so that no press is lost.
        bool down = kb.physical[code] || kb.wentDown[code];
        kb.wentDown[code] = false;
        if (down && kb.pressedIn[code] == kb.deactivationsSeen && kb.pressedAfter[code] == kb.forgotten) {
            kb.keys[code] = 1;
            kb.anyDown = true;
        } else if (kb.keys[code] == 1) {
            kb.keys[code] = 2;
            kb.anyReleased = true;
        } else {
            kb.keys[code] = 0;
        }
    }
    return 1;
}

int64_t keyDown(int64_t code)
{
    return kb.state == KEYBOARD_ACQUIRED && code >= 0 && code < 256 && kb.keys[size_t(code)] == 1;
}

int64_t keyReleased(int64_t code)
{
    return kb.state == KEYBOARD_ACQUIRED && code >= 0 && code < 256 && kb.keys[size_t(code)] == 2;
}

int64_t keyboardState()
{
    return kb.state;
}

int64_t keyboardAcquisitions()
{
    return acquisitions;
}

int64_t renderAreaActive()
{
    return windowActive(0) ? 1 : 0;
}

void keyboard_forget_keys()
{
    kb.forgotten += 1;
    kb.wentDown.fill(false);
}

void shutdownKeyboard()
{
    window_set_raw_key_listener(nullptr);
    kb = KeyboardState{};
}
