// key/scan_codes.h — the scan codes of the keys the game reads (physical positions on a US keyboard).
#pragma once

#include <cstdint>

enum : int64_t {
    KEY_ESCAPE = 0x01, KEY_1 = 0x02, KEY_6 = 0x07, KEY_7 = 0x08,
    KEY_Q = 0x10, KEY_W = 0x11, KEY_E = 0x12, KEY_R = 0x13, KEY_T = 0x14, KEY_Y = 0x15, KEY_I = 0x17,
    KEY_A = 0x1E, KEY_S = 0x1F, KEY_H = 0x23, KEY_J = 0x24, KEY_K = 0x25, KEY_L = 0x26, KEY_LSHIFT = 0x2A,
    KEY_C = 0x2E, KEY_M = 0x32, KEY_RSHIFT = 0x36, KEY_SPACE = 0x39,
    KEY_F1 = 0x3B, KEY_F2 = 0x3C, KEY_F3 = 0x3D, KEY_F4 = 0x3E, KEY_F5 = 0x3F, KEY_F6 = 0x40,
    KEY_F7 = 0x41, KEY_F8 = 0x42, KEY_F12 = 0x58, KEY_P = 0x19,
    KEY_UP = 0xC8, KEY_PGUP = 0xC9, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD, KEY_PGDN = 0xD1,
};
