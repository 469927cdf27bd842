// The enemy: it spawns on a random square, walks towards the player, strikes in reach and dies for pay.
#include "brix/enemy.h"

#include "brix/board.h"
#include "runtime/clock.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"

void playPain()
{
    sound_play(pains[size_t(randomBetween(1, 5))]);
}

void enemyStepSound()
{
    sound_play_at(Enemy.steps[size_t(randomBetween(1, 5))], listenerX(), listenerY(), Enemy.x, Enemy.y);
}

// Only here is the enemy's health looked at: a weapon's blow (keys come first in the frame) is seen in the same
// frame, a copter shot (the copter moves after the enemy) in the next.
void updateEnemy()
{
    int64_t now = clockMs();
    if (now >= enemySpawnTimer + enemySpawnTime && Enemy.dead == 1) {
        enemySpawnTimer = now;
        Enemy.dead = 0;
        Enemy.x = randomBetween(0, maxpos);
        Enemy.health = Enemy.level * 5 + 25;
        Enemy.lastMove = now;
        sound_play(Enemy.loopSound);
        placeLoops();
    }
    if (Enemy.dead != 0)
        return;

    if (Enemy.health <= 0) {
        sound_play_at(Enemy.deathSound, listenerX(), listenerY(), Enemy.x, Enemy.y);
        Enemy.dead = 1;
        sound_stop(Enemy.loopSound);
        enemySpawnTimer = now;
        Enemy.level += 1;
        kills += 1;
        money += randomBetween(5, 10) + Enemy.level / 5;
    }

    // A blow falls due every attackInterval whether or not the player is in reach.
    if (now >= Enemy.lastAttack + Enemy.attackInterval) {
        Enemy.lastAttack = now;
        double x = double(Enemy.x);
        if (double(Player.x) - double(Enemy.reach) <= x && x <= double(Player.x) + double(Enemy.reach)) {
            playPain();
            Player.health -= float(double(randomBetween(1, 5)) + double(Enemy.level) / 8.0);
        }
    }

    if (double(now) >= double(Enemy.lastMove) + double(Enemy.speed)) {
        Enemy.lastMove = now;
        if (Player.x < float(Enemy.x))
            Enemy.x -= 1;
        if (Player.x > float(Enemy.x))
            Enemy.x += 1;
        placeLoops();
        enemyStepSound();
    }
}
