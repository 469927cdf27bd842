// brix/items.h — the item on the board: it appears on a random square from time to time, and whoever reaches it
// (the player on foot, or the copter) takes it for one power-up drawn from 29.
#pragma once

void updateItem();     // once a frame: the next item appears in its time; the player on the ground takes it
void takeItem();       // the item leaves the board with its pick-up sound and grants a power-up
void applyPowerUp();   // draws one of the 29 power-ups, applies it and says what it was
