// The store and the death report: still to come, silent for now.
#include "brix/later.h"

#include "runtime/sound_engine.h"

void storeMenu() {}

void deathReport()
{
    snd_free(-1);
}
