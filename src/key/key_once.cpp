#include "key/key_once.h"

#include "runtime/keyboard.h"

#include <unordered_map>

// A key's latch is set when its press is reported and cleared only when it is asked about at the one read at
// which it shows as released. A key released while nobody asks about it keeps its latch, so its next press is not
// reported (the one after is).
static std::unordered_map<int64_t, int64_t> keyLatch;

void createKeyLatchTable()
{
    keyLatch.clear();
    keyLatch.reserve(512);
}

int64_t keyPressedOnce(int64_t code)
{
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
