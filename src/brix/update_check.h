// brix/update_check.h — asks the project server whether a newer version exists, and updates the game when the
// player wants it.
#pragma once

#include <cstdint>
#include <string>

// Once per start. With quiet 0 an up-to-date game says so. When the player accepts an update that downloads and
// checks out, the updater is started and the program ends here.
void checkForUpdate(int64_t quiet);

// The version in the server's version file as an editor may save it: a byte order mark before the version, and line
// breaks or blanks after it, are not part of it.
std::string versionInFile(std::string text);
