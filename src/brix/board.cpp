// The board under the player's feet: walking a square at a time, the walls at both ends, jumping and landing.
#include "brix/board.h"

#include "runtime/clock.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"

#include <cmath>

// The player steps once per stepDelay while a direction key is held; left and right share the one timer, so with
// both held the left step, tested first, takes each interval. Walking into an end of the board plays the wall and
// leaves the player where they were.
void stepLeft()
{
    int64_t now = clockMs();
    if (double(now) < double(moveTimer) + double(stepDelay))
        return;
    moveTimer = now;
    Player.x -= 1;
    if (Player.x < 0) {
        sound_play(wallSound);
        Player.x += 1;
    } else {
        playerStep();
    }
}

void stepRight()
{
    int64_t now = clockMs();
    if (double(now) < double(moveTimer) + double(stepDelay))
        return;
    moveTimer = now;
    Player.x += 1;
    if (Player.x > float(maxpos)) {
        sound_play(wallSound);
        Player.x -= 1;
    } else {
        playerStep();
    }
}

// Steps in the air make no sound.
void playerStep()
{
    placeLoops();
    if (!jumping)
        sound_play(steps[size_t(randomBetween(1, 5))]);
}

void placeLoops()
{
    if (sound_is_playing(Copter.loopSound))
        sound_place(Copter.loopSound, Player.x, Player.y, float(Copter.x), float(Copter.y));
    if (sound_is_playing(Enemy.loopSound))
        sound_place(Enemy.loopSound, Player.x, Player.y, float(Enemy.x), float(Enemy.y));
    if (sound_is_playing(Item.loopSound))
        sound_place(Item.loopSound, Player.x, Player.y, float(Item.x), float(Item.y));
}

int64_t listenerX()
{
    return int64_t(std::nearbyint(Player.x));
}

int64_t listenerY()
{
    return int64_t(std::nearbyint(Player.y));
}

// A jump lasts jumptime ms from the key press and cannot be restarted while it lasts.
void startJump()
{
    if (jumping)
        return;
    jumping = 1;
    sound_play(jumpSound);
    jumpStart = clockMs();
}

// In the air the player moves 100 ms per step faster than on the ground.
void updateLanding()
{
    if (jumping && clockMs() >= jumpStart + jumptime) {
        sound_play(landSound);
        jumping = 0;
    }
    stepDelay = float(jumping ? airWalkDelay : walkDelay);
    airWalkDelay = walkDelay - 100;
}
