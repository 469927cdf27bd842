// brix/later.h — parts of the game that are not built yet. Each is called from its place in the game already and
// does nothing so far, except as noted.
#pragma once

#include <cstdint>

void storeMenu();              // S: the store
void toggleCopter();           // 7: launch or ground the copter
void updateCopter();           // once a frame
void updateItem();             // once a frame
void wield(int64_t slot);      // 1 to 6
void weaponInfo(int64_t slot); // Q, W, E, R, T
void fire();                   // Space
void deathReport();            // for now only frees the game's sounds; the main menu follows
