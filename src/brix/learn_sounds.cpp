// Learn the sounds: a menu line for each sound of the game, which plays as the player moves to it.
#include "brix/learn_sounds.h"

#include "brix/startup.h"
#include "menu/audio_menu.h"
#include "runtime/clock.h"
#include "runtime/window.h"
#include "sound/game_sound.h"

static std::vector<std::string> series(const std::string &stem, int count)
{
    std::vector<std::string> files;
    for (int take = 1; take <= count; ++take)
        files.push_back(stem + std::to_string(take) + ".ogg");
    return files;
}

// The weapons' files carry their slot number less one: the fists are weapon0, the taser weapon5.
static void addWeaponLines(std::vector<LearnSoundLine> &lines, int file, const std::string &name,
                           const std::string &fired)
{
    const std::string stem = "weapon" + std::to_string(file);
    lines.push_back({"wield " + name, {stem + "draw.ogg"}});
    lines.push_back({fired, {stem + "fire.ogg"}});
    lines.push_back({name + " hit", {stem + "hit1.ogg", stem + "hit2.ogg"}});
}

const std::vector<LearnSoundLine> &learnSoundLines()
{
    static const std::vector<LearnSoundLine> lines = [] {
        std::vector<LearnSoundLine> l = {
            {"enemy growl", {"enemy.ogg"}, 1},
            {"enemy footsteps", series("step", 5)},
            {"enemy hit", {"enemyhit.ogg"}},
            {"enemy knocked away", {"enemypush.ogg"}},
            {"enemy death", {"enemydeath.ogg"}},
            {"copter engine", {"copter.ogg"}, 1},
            {"copter launch", {"copteron.ogg"}},
            {"copter landing", {"copteroff.ogg"}},
            {"copter gun", {"coptergun.ogg"}},
            {"item", {"item.ogg"}, 1},
            {"item taken", {"itemget.ogg"}},
            {"your footsteps", series("step", 5)},
            {"jump", {"jump.ogg"}},
            {"landing", {"land.ogg"}},
            {"wall bump", {"wall.ogg"}},
            {"you are hit", series("pain", 5)},
            {"your death", {"death.ogg"}},
        };
        addWeaponLines(l, 0, "fists", "fists punch");
        addWeaponLines(l, 1, "knife", "knife swing");
        addWeaponLines(l, 2, "gun", "gun shot");
        addWeaponLines(l, 3, "machine gun", "machine gun shot");
        addWeaponLines(l, 4, "pusher", "pusher blast");
        addWeaponLines(l, 5, "taser", "taser shot");
        l.push_back({"ambience", {"amb.ogg"}, 1});
        l.push_back({"menu music", {"menumusic.ogg"}, 1, 20});
        l.push_back({"menu move", {"menuclick.ogg"}});
        l.push_back({"menu select", {"menuenter.ogg"}});
        return l;
    }();
    return lines;
}

// The sounds of the open menu: one list per line of the table, and the take each line plays next.
struct LineSounds {
    std::vector<GameSound> takes;
    size_t nextTake = 0;
};
static std::vector<LineSounds> menuSounds;
static GameSound *sounding = nullptr;   // the sound of the line last moved to, while the menu is open

static void stopSounding()
{
    if (sounding)
        sound_stop(*sounding);
    sounding = nullptr;
}

// Every sound is heard in the centre here, also those the game places where their source is.
static void playLine(int64_t line)
{
    stopSounding();
    if (line < 1 || line > int64_t(menuSounds.size()))
        return;   // "back"
    LineSounds &sounds = menuSounds[size_t(line - 1)];
    GameSound &take = sounds.takes[sounds.nextTake];
    sounds.nextTake = (sounds.nextTake + 1) % sounds.takes.size();
    sound_set_pan(take, 0);
    sound_set_volume(take, learnSoundLines()[size_t(line - 1)].volume);
    sound_play(take);
    sounding = &take;
}

// Between one list and the next the focus rests a moment on the game's area, which the screen reader passes over:
// it names a list (its title) only when the focus comes to it from something that still exists, and it must have
// seen the focus there, not on the list that is gone.
static void restBetweenLists()
{
    focusGadget(0);
    sleepMs(200);
}

void learnSoundsMenu()
{
    restBetweenLists();
    const std::vector<LearnSoundLine> &lines = learnSoundLines();
    menuSounds.assign(lines.size(), LineSounds{});
    clearMenu();
    for (size_t i = 0; i < lines.size(); ++i) {
        for (const std::string &file : lines[i].files) {
            menuSounds[i].takes.emplace_back();
            sound_load(menuSounds[i].takes.back(), file, lines[i].loop);
        }
        addMenuItem(lines[i].text, "sound", 0);
    }
    addMenuItem("back", "back", 1);
    // The lines' own sounds are the feedback of a move: no click over them.
    int64_t choice = runMenu("Learn Sounds", "", "menuenter.ogg", "", playLine);
    sounding = nullptr;
    for (LineSounds &sounds : menuSounds)
        for (GameSound &take : sounds.takes)
            sound_free(take);
    menuSounds.clear();
    if (choice == 0)
        endProgram();   // a close request ends the program, as in every menu
    restBetweenLists();   // before the main menu
}
