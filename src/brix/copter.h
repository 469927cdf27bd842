// brix/copter.h — the player's copter: launched above the player and grounded with 7; in flight it patrols the
// board or chases the enemy (or the item) and shoots the enemy in range. It takes any item on its square, flying
// or not.
#pragma once

void toggleCopter();   // 7: launch the copter above the player, or ground it
void updateCopter();   // once a frame: the item under it, then its move and its shot
void copterShoot();    // one shot at the enemy, when the enemy is within the copter's range
