// brix/later.h — parts of the game that are not built yet. Each is called from its place in the game already and
// does nothing so far, except as noted.
#pragma once

void storeMenu();              // S: the store
void deathReport();            // for now only frees the game's sounds; the main menu follows
