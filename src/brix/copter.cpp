// The copter: it patrols from end to end while there is nothing to chase, chases the enemy (or, from level 100,
// the item) and shoots the enemy within its range. Its engine is higher while it chases.
#include "brix/copter.h"

#include "brix/board.h"
#include "brix/items.h"
#include "runtime/clock.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"

#include <cmath>

constexpr int64_t PATROL_ENGINE_HZ = 44100;   // the engine sound's own rate

// A faster copter has a higher engine in the chase: 56000 Hz at the start value of 400 ms per move.
static int64_t chaseEngineHz()
{
    return (400 - Copter.speed) * 20 + 56000;
}

// The copter is heard from the player's square as soon as its engine starts, wherever it last landed.
void toggleCopter()
{
    if (Copter.off == 1) {
        Copter.x = int64_t(std::nearbyint(Player.x));
        placeLoops();
        Copter.off = 0;
        sound_play(Copter.onSound);
        sound_play(Copter.loopSound);
        placeLoops();
    } else {
        Copter.off = 1;
        sound_stop(Copter.loopSound);
        sound_play(Copter.offSound);
    }
}

// The engine's pitch changes at the first move after a change of mode; chasing remembers which pitch it has.
static void patrol(int64_t now)
{
    Copter.moveDelay = Copter.speed;
    if (now < Copter.lastMove + Copter.moveDelay)
        return;
    Copter.lastMove = now;
    if (Copter.chasing == 1) {
        Copter.chasing = 0;
        sound_set_frequency(Copter.loopSound, PATROL_ENGINE_HZ);
    }
    if (Copter.x >= maxpos)
        Copter.direction = 0;
    if (Copter.x <= 0)
        Copter.direction = 1;
    Copter.x += Copter.direction == 1 ? 1 : -1;
    placeLoops();
}

// A shot that falls due with nothing in range is spent silently.
static void chase(int64_t now)
{
    Copter.moveDelay = Copter.speed - 100;
    if (now >= Copter.lastMove + Copter.moveDelay) {
        Copter.lastMove = now;
        if (Copter.chasing == 0) {
            Copter.chasing = 1;
            sound_set_frequency(Copter.loopSound, chaseEngineHz());
        }
        int64_t target = Enemy.dead == 0 ? Enemy.x : Item.x;
        if (Copter.x < target)
            Copter.x += 1;
        else if (Copter.x > target)
            Copter.x -= 1;
        placeLoops();
    }
    if (now >= Copter.lastShot + Copter.shootInterval) {
        Copter.lastShot = now;
        copterShoot();
    }
}

// The copter patrols while the enemy is away and there is no item worth chasing: an item is chased only once the
// enemy has reached level 100.
void updateCopter()
{
    if (Copter.x == Item.x && Item.taken == 0)
        takeItem();
    if (Copter.off == 1)
        return;
    int64_t now = clockMs();
    if (Enemy.dead == 1 && (Item.taken == 1 || Enemy.level < 100))
        patrol(now);
    else
        chase(now);
}

// The enemy's health is looked at in its own update: a copter kill is heard in the next frame.
void copterShoot()
{
    if (Enemy.dead != 0 || Copter.x < Enemy.x - Copter.range || Copter.x > Enemy.x + Copter.range)
        return;
    sound_play_at(Copter.gunSound, listenerX(), listenerY(), Copter.x, Copter.y);
    sound_play_at(Enemy.hitSound, listenerX(), listenerY(), Enemy.x, Enemy.y);
    Enemy.health -= Copter.damage;
}
