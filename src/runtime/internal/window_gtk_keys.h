// runtime/internal/window_gtk_keys.h — GDK key symbols to the virtual-key codes that shortcuts and lists use.
#pragma once

#include <cstdint>

int64_t virtualKeyOf(unsigned keyval);   // 0 for keys that no shortcut or list uses
