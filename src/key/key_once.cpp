// key/key_once.cpp — the one-shot key test over the polled keyboard.
#include "key/key_once.h"

#include "runtime/keyboard.h"

#include <array>
#include <cstddef>

// A key's latch is set when its press is reported and cleared only when it is asked about at the one read at
// which it shows as released. A key released while nobody asks about it keeps its latch, so its next press is not
// reported (the one after is). When the keyboard was acquired again (the window came back to the foreground), it
// starts from a clean slate, and so do the latches: a key that was down when the window lost the foreground came
// up where the game could not see it (at Alt+Tab, or in the store's prompt after S), and its next press counts.
// One latch per key code the keyboard has; any other code is never down, so it never latches.
static std::array<int64_t, 256> keyLatch{};
static int64_t latchesOfAcquisition = 0;   // the keyboard acquisition the latches belong to

void createKeyLatchTable()
{
    keyLatch.fill(0);
    latchesOfAcquisition = keyboardAcquisitions();
}

int64_t keyPressedOnce(int64_t code)
{
    if (keyboardAcquisitions() != latchesOfAcquisition) {
        keyLatch.fill(0);
        latchesOfAcquisition = keyboardAcquisitions();
    }
    if (code < 0 || code >= int64_t(keyLatch.size()))
        return 0;
    int64_t &latch = keyLatch[std::size_t(code)];
    if (keyReleased(code)) {
        latch = 0;
        return 0;
    }
    if (latch == 1)
        return 0;
    if (keyDown(code)) {
        latch = 1;
        return 1;
    }
    return 0;
}
