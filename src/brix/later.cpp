// The store, the copter, the items, the weapons' actions and the death report: still to come, silent for now.
#include "brix/later.h"

#include "runtime/sound_engine.h"

void storeMenu() {}
void toggleCopter() {}
void updateCopter() {}
void updateItem() {}
void wield(int64_t) {}
void weaponInfo(int64_t) {}
void fire() {}

void deathReport()
{
    snd_free(-1);
}
