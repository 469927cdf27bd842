// runtime/internal/clock_wait.h — how the clock's waits keep the desktop served.
#pragma once

#include <cstdint>

// From now on sleepMs on the real clock calls wait(ms) instead of sleeping: the desktop layer keeps answering the
// screen reader and the window system until the time is up. nullptr: plain sleeping again.
void clock_set_waiter(void (*wait)(int64_t ms));
