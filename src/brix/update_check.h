// brix/update_check.h — asks the project server whether a newer version exists, and updates the game when the
// player wants it.
#pragma once

#include <cstdint>

// Once per start. With quiet 0 an up-to-date game says so. When the player accepts an update that downloads and
// checks out, the updater is started and the program ends here.
void checkForUpdate(int64_t quiet);
