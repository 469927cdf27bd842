// brix/board.h — the board of squares 0 to maxpos: walking one square at a time, bumping into the ends, jumping.
#pragma once

#include <cstdint>

void stepLeft();       // while Left or J is held
void stepRight();      // while Right or L is held
void playerStep();     // after a step: the loops follow, and a footstep unless in the air
void placeLoops();     // the copter's, the enemy's and the item's loops heard from where the player stands
int64_t listenerX();   // where a placed one-shot sound is heard from: the player's square, halves to the even one
int64_t listenerY();   // ... and the player's height, rounded the same way
void startJump();      // Up or I
void updateLanding();  // once a frame: the jump ends, and the step interval for the next frame is set
