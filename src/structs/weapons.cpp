// The weapon list and the six weapons every game starts with.
#include "structs/weapons.h"

#include "runtime/clock.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"

void addWeapon(const std::string &name, int64_t damage, int64_t range, int64_t ammo, int64_t fireInterval,
               int64_t pushAmount, int64_t power)
{
    WeaponRecord w;
    w.name = name;
    w.damage = damage;
    w.range = range;
    w.ammo = ammo;
    w.fireInterval = fireInterval;
    w.lastFire = clockMs();
    w.pushAmount = pushAmount;
    w.power = power;
    std::string stem = "weapon" + std::to_string(Weapon.size() - 1);
    sound_load(w.fireSound, stem + "fire.ogg", 0);
    sound_load(w.drawSound, stem + "draw.ogg", 0);
    w.hitSounds.resize(3);
    sound_load(w.hitSounds[1], stem + "hit1.ogg", 0);
    sound_load(w.hitSounds[2], stem + "hit2.ogg", 0);
    Weapon.push_back(std::move(w));
}

// The sounds of the weapons dropped here are freed, so that game after game does not pile them up.
void clearWeapons()
{
    for (size_t i = 1; i < Weapon.size(); ++i) {
        sound_free(Weapon[i].fireSound);
        sound_free(Weapon[i].drawSound);
        for (GameSound &hit : Weapon[i].hitSounds)
            sound_free(hit);
    }
    Weapon.assign(1, WeaponRecord{});
}

void resetWeapons()
{
    clearWeapons();
    addWeapon("fists", 5, 3, -1, -1, -1, -1);
    addWeapon("knife", 6, 5, -1, -1, -1, -1);
    addWeapon("gun", 8, 10, 200, -1, -1, -1);
    addWeapon("machine gun", 6, 12, 100, 100, -1, -1);
    addWeapon("pusher", 2, 8, -1, -1, 8, -1);
    addWeapon("taser", 4, 10, 5, -1, 5, 100);
}
