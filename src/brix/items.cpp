// Items and power-ups: an item appears on a random square itemSpawnTime ms after the last one was taken, its loop
// tells the player where; taking it grants one of 29 power-ups, most for the player, some for the enemy.
#include "brix/items.h"

#include "brix/board.h"
#include "brix/speech.h"
#include "runtime/clock.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"

#include <string>

constexpr size_t GUN_SLOT = 3, MACHINE_GUN_SLOT = 4, TASER_SLOT = 6;

// A jump carries the player over the item; a landing on its square takes it in the next frame.
void updateItem()
{
    int64_t now = clockMs();
    if (Item.taken == 1 && now >= itemSpawnTimer + itemSpawnTime) {
        itemSpawnTimer = now;
        Item.taken = 0;
        Item.x = randomBetween(0, maxpos);
        placeLoops();
        sound_play(Item.loopSound);
        placeLoops();
    }
    if (Item.taken == 0 && double(Player.x) == double(Item.x) && !jumping)
        takeItem();
}

void takeItem()
{
    Item.taken = 1;
    itemSpawnTimer = clockMs();
    sound_stop(Item.loopSound);
    sound_play(Item.getSound);
    applyPowerUp();
}

// One of the six weapons, drawn; its name begins the line.
static void upgradeWeapon(int64_t WeaponRecord::*field, int64_t low, int64_t high, const char *text)
{
    WeaponRecord &w = Weapon[size_t(randomBetween(1, 6))];
    w.*field += randomBetween(low, high);
    speak(w.name + text);
}

// The gun or the machine gun, drawn.
static void addGunAmmo(int64_t low, int64_t high, const char *gunLine, const char *machineGunLine)
{
    bool gun = randomBetween(1, 2) == 1;
    Weapon[gun ? GUN_SLOT : MACHINE_GUN_SLOT].ammo += randomBetween(low, high);
    speak(gun ? gunLine : machineGunLine);
}

// No value has a cap; the floors are the conditions below. A power-up whose condition fails changes nothing, but
// is announced all the same. The enemy's speed is its step interval: the pills make it faster.
void applyPowerUp()
{
    switch (randomBetween(1, 29)) {
    case 1:
        Player.health += float(randomBetween(15, 55));
        speak("Health boost!");
        break;
    case 2:
        Player.health += float(randomBetween(45, 85));
        speak("Super Health boost!");
        break;
    case 3:
        addGunAmmo(5, 15, "Gun ammo!", "Machine Gun ammo!");
        break;
    case 4:
        upgradeWeapon(&WeaponRecord::range, 2, 4, " range upgrade!");
        break;
    case 5:
        addGunAmmo(15, 25, "Gun ammo pack!", "Machine Gun ammo pack!");
        break;
    case 6:
        addGunAmmo(25, 50, "Gun super ammo pack!", "Machine Gun super ammo pack!");
        break;
    case 7:
        if (walkDelay > 120)
            walkDelay -= 20;
        speak("Speed increase!");
        break;
    case 8:
        upgradeWeapon(&WeaponRecord::damage, 1, 15, " damage upgrade!");
        break;
    case 9:
        if (Enemy.speed >= 40)
            Enemy.speed -= 20;
        speak("Enemy hyper pill!");
        break;
    case 10:
        if (Enemy.speed >= 40) {
            Enemy.speed -= 40;
            if (Enemy.speed < 20)
                Enemy.speed = 20;
        }
        speak("Enemy super hyper pill!");
        break;
    case 11:
        if (Enemy.speed > 200)
            Enemy.speed -= 100;
        speak("Enemy rage pill!");
        break;
    case 12:
        if (itemSpawnTime > 500)
            itemSpawnTime -= 500;
        speak("Item spawns faster");
        break;
    case 13:
        if (walkDelay > 100)
            walkDelay -= 20;
        speak("Speed super increase!");
        break;
    case 14:
        if (itemSpawnTime > 1500)
            itemSpawnTime -= 1000;
        speak("Item spawns way faster");
        break;
    case 15:
        upgradeWeapon(&WeaponRecord::damage, 15, 35, " damage super upgrade!");
        break;
    case 16:
        if (Copter.speed >= 110)
            Copter.speed -= 10;
        speak("Copter speed upgrade!");
        break;
    case 17:
        Copter.damage += randomBetween(12, 24);
        speak("Copter damage upgrade!");
        break;
    case 18:
        Copter.range += randomBetween(1, 4);
        speak("Copter range upgrade!");
        break;
    case 19:
        if (Copter.shootInterval > 30)
            Copter.shootInterval -= 10;
        speak("Copter shoot speed upgrade!");
        break;
    case 20:
        Copter.range += randomBetween(5, 9);
        speak("Copter range super upgrade!");
        break;
    case 21:
        if (Copter.speed >= 110) {
            Copter.speed -= 20;
            if (Copter.speed <= 110)
                Copter.speed = 110;
        }
        speak("Copter speed super upgrade!");
        break;
    case 22:
        // The loops are heard from the new square from the player's next step on.
        Player.x = float(randomBetween(0, maxpos));
        speak("Player random teleport!");
        break;
    case 23:
        if (Enemy.dead == 0) {
            Enemy.x = randomBetween(0, maxpos);
            speak("Enemy random teleport!");
        } else {
            speak("Enemy random tele... Aww, I can't give you that, he's dead.");
        }
        break;
    case 24:
        upgradeWeapon(&WeaponRecord::damage, 35, 55, " super damage super upgrade!");
        break;
    case 25:
        money += randomBetween(20, 75);
        speak("Money pack!");
        break;
    case 26:
        Weapon[TASER_SLOT].ammo += randomBetween(1, 5);
        speak("Taser charges!");
        break;
    case 27:
        Weapon[TASER_SLOT].power += 100;
        speak("Taser power!");
        break;
    case 28:
        if (enemySpawnTime > 500)
            enemySpawnTime -= 500;
        speak("Enemy spawns faster");
        break;
    case 29:
        if (enemySpawnTime > 2000)
            enemySpawnTime -= 1000;
        speak("Enemy spawns much faster");
        break;
    }
}
