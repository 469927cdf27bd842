// runtime/clock.h — the game's millisecond clock, its waits and its random draws.
// The clock counts milliseconds from its first reading (monotonic, never jumps with the wall clock).
// Tests replace it with a fake clock that moves only when told (or when the game sleeps), and seed the draws,
// so every timed rule can be checked without waiting. Main thread only.
#pragma once

#include <cstdint>

int64_t clockMs();                          // ms since the first reading
void clock_use_fake(int64_t startMs);       // from now on the clock reads startMs and moves only by advance/sleep
void clock_advance(int64_t ms);             // moves the fake clock on (nothing on the real clock)
void clock_use_real();                      // back to the monotonic clock
bool clock_is_fake();

void sleepMs(int64_t ms);                   // waits; on the fake clock it moves the clock on instead
// Tests: called after every sleep on the fake clock with the ms it lasted (to let a sound device move on by as
// much); nullptr: nothing.
void clock_on_fake_sleep(void (*observer)(int64_t ms));

int64_t randomBetween(int64_t low, int64_t high);   // uniform, both bounds included; low > high swaps them
void random_seed(uint64_t seed);                    // the same seed gives the same draws (tests); unseeded,
                                                    // the draws start from the system's entropy
