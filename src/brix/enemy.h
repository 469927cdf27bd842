// brix/enemy.h — the one enemy: it appears after a wait, walks towards the player, strikes within its reach, dies,
// comes back a level stronger and pays for each kill.
#pragma once

void updateEnemy();      // once a frame
void playPain();         // the player is hurt
void enemyStepSound();   // a footstep heard from where the enemy stands
