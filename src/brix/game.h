// brix/game.h — one game, from "start game" to Escape or death, after which the main menu shows again.
#pragma once

void runGame();          // sets up a game and runs its frames until Escape or death
void startGame();        // the set-up alone: settings, sounds, the ambience, the new-game values
void endGame();          // Escape: every sound freed, the play time saved, the state reset
void updatePlayTime();   // the play time to this moment (to the pause, while paused), before it is saved
void loadGameSounds();
void handleKeys();       // one frame of the player's keys
enum class FrameResult { Running, Escaped, Died };
// One frame of the game, begun by the frame before it (or by runGame): its start, the board shown and a short wait
// for the window system, comes at the end of the frame before, waited as one with that frame's sleep.
FrameResult gameFrame();
