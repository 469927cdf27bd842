// Weapons in the fight: the player wields one of six with the number keys and fires it with Space; a shot that
// reaches the enemy takes its damage, and the pusher and the taser knock the enemy away.
#include "brix/combat.h"

#include "brix/board.h"
#include "brix/speech.h"
#include "key/key_once.h"
#include "key/scan_codes.h"
#include "runtime/clock.h"
#include "runtime/keyboard.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"

#include <string>

// Slot 0 is the empty hand: no key wields it and it has nothing to tell.
static bool isWeaponSlot(int64_t slot)
{
    return slot >= 1 && slot < int64_t(Weapon.size());
}

void wield(int64_t slot)
{
    if (!isWeaponSlot(slot) || slot == currentWeapon)
        return;
    WeaponRecord &w = Weapon[size_t(slot)];
    speak(w.name);
    sound_play(w.drawSound);
    currentWeapon = slot;
}

void weaponInfo(int64_t slot)
{
    if (!isWeaponSlot(slot))
        return;
    const WeaponRecord &w = Weapon[size_t(slot)];
    std::string line = w.name + " damage: " + std::to_string(w.damage) + " HP. Range: " + std::to_string(w.range) +
                       " squares.";
    if (w.pushAmount != -1)
        line += " Push amount: " + std::to_string(w.pushAmount) + " squares.";
    speak(line);
}

// Every shot is heard and counted, whether or not it reaches the enemy.
static void shoot(WeaponRecord &w)
{
    sound_play(w.fireSound);
    hitEnemy();
    if (w.ammo != -1)
        w.ammo -= 1;
}

// A weapon without rounds does nothing. The others fire once per press of Space, the automatic ones (the machine
// gun) every fireInterval ms while Space is held.
void fire()
{
    WeaponRecord &w = Weapon[size_t(currentWeapon)];
    if (w.ammo != -1 && w.ammo <= 0) {
        // The press is still followed, so that the release of the one that spent the last round is seen and the
        // next weapon's first press counts.
        keyPressedOnce(KEY_SPACE);
        return;
    }
    if (keyPressedOnce(KEY_SPACE) && w.fireInterval == -1)
        shoot(w);
    int64_t now = clockMs();
    if (keyDown(KEY_SPACE) && w.fireInterval != -1 && now >= w.lastFire + w.fireInterval) {
        w.lastFire = now;
        shoot(w);
    }
}

// A push sends the enemy away from the player (towards maxpos when both share a square), off the board if it is
// strong enough; the enemy then walks back. The taser's power slows the enemy for the rest of the game. The blow
// is heard where the enemy ends up.
void hitEnemy()
{
    WeaponRecord &w = Weapon[size_t(currentWeapon)];
    double enemyX = double(Enemy.x);
    double playerX = double(Player.x);
    if (Enemy.dead != 0 || enemyX - double(w.range) > playerX || playerX > enemyX + double(w.range))
        return;
    if (w.pushAmount != -1) {
        if (playerX <= enemyX)
            Enemy.x += w.pushAmount;
        else
            Enemy.x -= w.pushAmount;
    }
    if (w.power != -1)
        Enemy.speed += w.power;
    sound_play_at(w.hitSounds[size_t(randomBetween(1, 2))], listenerX(), listenerY(), Enemy.x, Enemy.y);
    bool plainBlow = w.pushAmount == -1 && w.power == -1;
    sound_play_at(plainBlow ? Enemy.hitSound : Enemy.pushSound, listenerX(), listenerY(), Enemy.x, Enemy.y);
    Enemy.health -= w.damage;
}
