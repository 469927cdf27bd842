// key/key_once.cpp — the one-shot key test over the polled keyboard.
#include "key/key_once.h"

#include "runtime/keyboard.h"

#include <unordered_map>

// A key's latch is set when its press is reported and cleared only when it is asked about at the one read at
// which it shows as released. A key released while nobody asks about it keeps its latch, so its next press is not
// reported (the one after is). When the keyboard was acquired again (the window came back to the foreground), it
// starts from a clean slate, and so do the latches: a key that was down when the window lost the foreground came
// up where the game could not see it (at Alt+Tab, or in the store's prompt after S), and its next press counts.
static std::unordered_map<int64_t, int64_t> keyLatch;
static int64_t latchesOfAcquisition = 0;   // the keyboard acquisition the latches belong to

void createKeyLatchTable()
{
    keyLatch.clear();
    keyLatch.reserve(512);
    latchesOfAcquisition = keyboardAcquisitions();
}

int64_t keyPressedOnce(int64_t code)
{
    if (keyboardAcquisitions() != latchesOfAcquisition) {
        keyLatch.clear();
        latchesOfAcquisition = keyboardAcquisitions();
    }
    int64_t &latch = keyLatch[code];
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
