// One game: its set-up, its frame, the player's keys and the way out by Escape.
#include "brix/game.h"

#include "brix/board.h"
#include "brix/combat.h"
#include "brix/copter.h"
#include "brix/death_report.h"
#include "brix/enemy.h"
#include "brix/items.h"
#include "brix/key_help.h"
#include "brix/settings.h"
#include "brix/speech.h"
#include "brix/speech_history.h"
#include "brix/startup.h"
#include "brix/store.h"
#include "key/key_once.h"
#include "key/scan_codes.h"
#include "runtime/clock.h"
#include "runtime/keyboard.h"
#include "runtime/sound_engine.h"
#include "runtime/window.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "time/duration_text.h"

#include <algorithm>
#include <cmath>

static std::string wholeNumber(float value)
{
    return std::to_string(int64_t(std::nearbyint(value)));   // halves to the even number
}

static void loadSeries(std::vector<GameSound> &list, const std::string &stem)
{
    list.resize(6);
    for (int slot = 1; slot <= 5; ++slot)
        sound_load(list[size_t(slot)], stem + std::to_string(slot) + ".ogg", 0);
}

void loadGameSounds()
{
    sound_load(playerDeathSound, "death.ogg", 0);
    sound_load(jumpSound, "jump.ogg", 0);
    sound_load(landSound, "land.ogg", 0);
    sound_load(wallSound, "wall.ogg", 0);
    loadSeries(steps, "step");
    loadSeries(pains, "pain");
    sound_load(Copter.loopSound, "copter.ogg", 1);
    Copter.chasing = 0;   // a freshly loaded engine runs at its own rate, the patrol pitch
    sound_load(Copter.gunSound, "coptergun.ogg", 0);
    sound_load(Copter.offSound, "copteroff.ogg", 0);
    sound_load(Copter.onSound, "copteron.ogg", 0);
    sound_load(Item.loopSound, "item.ogg", 1);
    sound_load(Item.getSound, "itemget.ogg", 0);
    sound_load(Enemy.loopSound, "enemy.ogg", 1);
    sound_load(Enemy.deathSound, "enemydeath.ogg", 0);
    sound_load(Enemy.hitSound, "enemyhit.ogg", 0);
    sound_load(Enemy.pushSound, "enemypush.ogg", 0);
    loadSeries(Enemy.steps, "step");
}

// The play time is brought up to date once a second while the game runs; a save that ends a game counts the
// last moments too.
void updatePlayTime()
{
    playtime = (paused ? pauseStart : clockMs()) - playtimeBase;
}

void endGame()
{
    snd_free(-1);
    updatePlayTime();
    saveSettings();
    newGameReset();
}

// P: the game holds still, every sound with it. On resuming, every timer of the game moves on by the time the
// pause lasted, so that everything goes on where it was; the play time and the time survived (Shift+T, the death
// report) count only the time played.
static void togglePause()
{
    int64_t now = clockMs();
    if (!paused) {
        paused = 1;
        pauseStart = now;
        snd_pause_all();
        speak("Paused");
        return;
    }
    paused = 0;
    const int64_t lasted = now - pauseStart;
    for (int64_t *timer : {&Enemy.lastMove, &Enemy.lastAttack, &Copter.lastMove, &Copter.lastShot, &moveTimer,
                           &jumpStart, &itemSpawnTimer, &enemySpawnTimer, &playtimeBase, &playtimeTick, &saveTimer,
                           &gameStartTime})
        *timer += lasted;
    for (WeaponRecord &w : Weapon)
        w.lastFire += lasted;
    speak("Resumed");
    snd_resume_all();
}

// F7 and F8: every sound of the game softer or louder together.
static void stepMasterVolume(int64_t by)
{
    masterVolume = std::clamp(masterVolume + by, int64_t(0), int64_t(100));
    snd_set_master_volume(double(masterVolume));
    speak("Volume " + std::to_string(masterVolume));
}

static bool shiftHeld()
{
    return keyDown(KEY_LSHIFT) || keyDown(KEY_RSHIFT);
}

void handleKeys()
{
    if (keyPressedOnce(KEY_PGUP) && ambVolume <= 100) {
        ambVolume += 10;
        sound_set_volume(ambience, ambVolume);
    }
    if (keyPressedOnce(KEY_PGDN) && ambVolume >= 0) {
        ambVolume -= 10;
        sound_set_volume(ambience, ambVolume);
    }
    if (keyPressedOnce(KEY_M))
        speak(std::to_string(money) + " dollars");
    if (keyPressedOnce(KEY_S))
        storeMenu();
    if (keyPressedOnce(KEY_7))
        toggleCopter();
    if (keyPressedOnce(KEY_Q))
        weaponInfo(1);
    if (keyPressedOnce(KEY_W))
        weaponInfo(2);
    if (keyPressedOnce(KEY_E))
        weaponInfo(3);
    if (keyPressedOnce(KEY_R))
        weaponInfo(4);
    if (keyPressedOnce(KEY_T)) {
        if (shiftHeld())
            speak(durationText(double(clockMs() - gameStartTime)));
        else
            weaponInfo(5);
    }
    if (keyPressedOnce(KEY_Y))
        speak("Copter damage: " + std::to_string(Copter.damage) + ". Copter speed: " +
              std::to_string(Copter.moveDelay) + ". copter range: " + std::to_string(Copter.range) + ".");
    for (int64_t key = KEY_1; key <= KEY_6; ++key)
        if (keyPressedOnce(key))
            wield(key - KEY_1 + 1);
    if (keyPressedOnce(KEY_C))
        speak(wholeNumber(Player.x) + " of " + std::to_string(maxpos));
    // Both keys are asked every frame, so each keeps its own one-shot latch.
    bool up = keyPressedOnce(KEY_UP);
    bool i = keyPressedOnce(KEY_I);
    if (up || i)
        startJump();
    fire();
    if (keyPressedOnce(KEY_A) && Weapon[size_t(currentWeapon)].ammo != -1)
        speak(std::to_string(Weapon[size_t(currentWeapon)].ammo));
    if (keyDown(KEY_LEFT) || keyDown(KEY_J))
        stepLeft();
    if (keyDown(KEY_RIGHT) || keyDown(KEY_L))
        stepRight();
    if (keyPressedOnce(KEY_H)) {
        if (!shiftHeld())
            speak(wholeNumber(Player.health) + " HP");
        else if (Enemy.dead == 0)
            speak(std::to_string(Enemy.health) + " HP. Level " + std::to_string(Enemy.level));
        else
            speak("The enemy is currently dead. Level " + std::to_string(Enemy.level));
    }
    if (keyPressedOnce(KEY_K))
        speak(std::to_string(kills) + " kills");
    if (keyPressedOnce(KEY_F1))
        speak("Enemy Speed: " + std::to_string(Enemy.speed));
    if (keyPressedOnce(KEY_F2))
        speak("Enemy spawns every " + std::to_string(enemySpawnTime) + " MS");
    if (keyPressedOnce(KEY_F3))
        speak("Item spawns every " + std::to_string(itemSpawnTime) + " MS");
    if (keyPressedOnce(KEY_F4))
        speak("Jump time: " + std::to_string(jumptime));
    if (keyPressedOnce(KEY_F5))
        showSpeechHistory();
    if (keyPressedOnce(KEY_F6))
        speak(durationText(double(playtime)));
    if (keyPressedOnce(KEY_F7))
        stepMasterVolume(-10);
    if (keyPressedOnce(KEY_F8))
        stepMasterVolume(10);
    if (keyPressedOnce(KEY_F12))
        showKeyHelp();
}

// The board as a sighted companion sees it in the game's area: where everyone is, and who is there at all.
static BoardPicture boardPicture()
{
    BoardPicture picture;
    picture.squares = maxpos + 1;
    picture.player = Player.x;
    picture.enemyShown = Enemy.dead == 0;
    picture.enemy = float(Enemy.x);
    picture.itemShown = Item.taken == 0;
    picture.item = float(Item.x);
    picture.copterShown = Copter.off == 0;
    picture.copter = float(Copter.x);
    return picture;
}

// A frame's start: the board is shown, then the window system has up to 1 ms; what it hands over is dropped, but
// a close request ends the program. The frame before ends in a 5 ms sleep, which is waited as one with this
// start: a frame in which nothing comes wakes the program once, at the wait's end. (The board is shown before the
// sleep, as nothing on it moves during a sleep.)
static void startFrame(int64_t sleepBefore)
{
    clearRenderArea(0xFF000000);
    showBoardPicture(boardPicture());
    if (sleepThenWaitEvent(sleepBefore, 1) == EVENT_CLOSE_WINDOW)
        endProgram();
}

// The frame's last step, its sleep, and with it the next frame's start.
static FrameResult sleepIntoNextFrame()
{
    startFrame(5);
    return FrameResult::Running;
}

FrameResult gameFrame()
{
    // A close request ends the program from whichever of the frame's two fetches it comes out of (the wait at
    // its start, and this one): one that arrives right behind another message of the window system is raised in
    // the second fetch and comes out of the next frame's first.
    if (pollEvent() == EVENT_CLOSE_WINDOW)
        endProgram();
    // Keys count only while the game's window is in front.
    if (renderAreaActive()) {
        readKeyboard();
        if (keyPressedOnce(KEY_P))
            togglePause();
        if (!paused)
            handleKeys();
        if (keyPressedOnce(KEY_ESCAPE)) {
            endGame();
            return FrameResult::Escaped;
        }
    }
    if (paused)
        return sleepIntoNextFrame();
    updateEnemy();
    updateItem();
    updateCopter();
    int64_t now = clockMs();
    if (now >= playtimeTick + 1000) {
        playtimeTick = now;
        playtime = now - playtimeBase;
    }
    if (now >= saveTimer + 5000) {
        saveTimer = now;
        saveSettings();
    }
    if (Player.health <= 0) {
        deathReport();
        return FrameResult::Died;
    }
    updateLanding();
    return sleepIntoNextFrame();
}

void startGame()
{
    loadSettings();
    loadGameSounds();
    sound_load(ambience, "amb.ogg", 1);
    sound_play(ambience);
    newGameReset();
    // A jump is the run's and outlives a game left in mid-air; one whose time ran out meanwhile is over, and the
    // new game does not begin with its landing.
    if (jumping && clockMs() >= jumpStart + jumptime)
        jumping = 0;
}

void runGame()
{
    startGame();
    startFrame(0);
    FrameResult result;
    do {
        result = gameFrame();
    } while (result == FrameResult::Running);
    showBoardPicture(BoardPicture{});   // the menus have no board
    if (result == FrameResult::Escaped)
        sleepMs(200);   // a short pause before the menu
}
