// The check for a newer version at start-up.
#include "brix/update_check.h"

// Not yet checked: the game has no network layer so far.
void checkForUpdate(int64_t) {}
