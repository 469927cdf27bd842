// Learning the sounds: the table of lines against every sound the game loads and against the README's sound list,
// and the menu, which plays a line's sound as the player moves to it and frees all it loaded when it closes.
#include "brix/game.h"
#include "brix/learn_sounds.h"
#include "brix/main_menu.h"
#include "menu/audio_menu.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "sound/sound_bank.h"
#include "support/game_fixture.h"
#include "support/headless.h"
#include "support/sound_data.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

enum : int64_t { VK_END = 0x23, VK_UP = 0x26, VK_DOWN = 0x28 };

std::set<std::string> tableFiles()
{
    std::set<std::string> files;
    for (const LearnSoundLine &line : learnSoundLines())
        files.insert(line.files.begin(), line.files.end());
    return files;
}

using LearnSoundsTest = GameWorld;

// The names of the error boxes "file NAME is corrupted." shown so far, in order of name: "<a.ogg><b.ogg>".
void printNamesOfMissingSounds(void *)
{
    std::set<std::string> names;
    const std::string before = "file ", after = " is corrupted.";
    for (const ShownMessageBox &box : headless_message_boxes()) {
        const std::string &t = box.text;
        if (t.rfind(before, 0) == 0 && t.size() > before.size() + after.size() &&
            t.compare(t.size() - after.size(), after.size(), after) == 0)
            names.insert(t.substr(before.size(), t.size() - before.size() - after.size()));
    }
    for (const std::string &name : names)
        std::fprintf(stderr, "<%s>", name.c_str());
    headless_post_close(0);
}

// The game asks for every sound by name; with sound data that holds none, each request shows "file NAME is
// corrupted.", so the error boxes name every sound the game loads: a game's set-up, then the main menu's. A sound
// added to the game without a line of its own, or a line whose sound the game no longer plays, fails here.
TEST_F(LearnSoundsTest, TheTableHasEverySoundTheGameLoadsAndNoOther)
{
    const std::string noSounds = writeRawPack(tempPath("no-sounds.dat"), {});
    std::string expected = "^";
    for (const std::string &file : tableFiles()) {
        std::string name = file;
        name.replace(name.find('.'), 1, "\\.");
        expected += "<" + name + ">";
    }
    expected += "$";
    EXPECT_GT(tableFiles().size(), 40u);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sound_open_data(noSounds);
            startGame();
            headless_post(printNamesOfMissingSounds, nullptr);
            mainMenu();
        },
        ::testing::ExitedWithCode(0), expected);
}

// The README's list of the menu's lines is the table, line for line and in order.
TEST(LearnSoundsReadme, TheReadmeListIsTheTable)
{
    std::ifstream in(std::string(CRV_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    std::string row;
    while (std::getline(in, row) && row != "| Line | What it means |") {
    }
    ASSERT_TRUE(std::getline(in, row));
    ASSERT_EQ(row, "|---|---|");
    std::vector<std::string> listed, expected;
    while (std::getline(in, row) && row.rfind("| ", 0) == 0) {
        const size_t end = row.find(" | ", 2);
        ASSERT_NE(end, std::string::npos) << row;
        ASSERT_GT(row.size(), end + 5) << "no meaning given: " << row;
        listed.push_back(row.substr(2, end - 2));
    }
    for (const LearnSoundLine &line : learnSoundLines())
        expected.push_back(line.text);
    EXPECT_EQ(listed, expected);
}

// ---- the menu ----------------------------------------------------------------------------------------------------

// Each sound of the data lasts a different number of frames, so a voice that starts tells which file it plays.
std::map<int64_t, std::string> nameByFrames;

struct Played {
    std::string name;
    int64_t pan;
    double volume;
};
std::vector<Played> played;

void notePlay(int64_t handle)
{
    SndSoundInfo info{};
    if (!snd_inspect(handle, info))
        return;
    played.push_back({nameByFrames.count(info.frames) ? nameByFrames[info.frames] : "?", info.pan, info.volume});
}

struct MenuLook {
    int64_t selection;   // 1..N as the menu counts, "back" last
    std::string lastPlayed;
    int64_t voices;
};
std::vector<MenuLook> looks;

void lookAtMenu(void *)
{
    looks.push_back({listSelection(MENU_LIST_GADGET) + 1, played.empty() ? "" : played.back().name,
                     snd_voices_in_use()});
}

class LearnSoundsMenuTest : public GameWorld {
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
        nameByFrames.clear();
        int64_t frames = 3000;
        for (const std::string &name : allGameSoundNames()) {
            entries.push_back({name, makeWav(frames, soundRate)});
            nameByFrames[frames] = name;
            frames += 50;
        }
        static const std::string pack = writeRawPack(tempPath("learn-sounds.dat"), entries);
        sound_open_data(pack);
        played.clear();
        looks.clear();
        snd_set_play_observer(notePlay);
    }
    void TearDown() override
    {
        snd_set_play_observer(nullptr);
        GameWorld::TearDown();
    }
    void key(int64_t vk)
    {
        headless_post_key(0, vk);
        headless_post(lookAtMenu, nullptr);
    }
    static int64_t lineOf(const std::string &text)
    {
        const auto &lines = learnSoundLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text == text)
                return int64_t(i + 1);
        ADD_FAILURE() << "no line " << text;
        return 0;
    }
};

// Moving to a line plays its sound, in the centre and at the volume the game gives it, and stops the one before; a
// loop goes on while the line stays selected; a series plays its next take at every visit; "back" is silent.
TEST_F(LearnSoundsMenuTest, MovingToALinePlaysItsSound)
{
    const int64_t back = int64_t(learnSoundLines().size()) + 1;
    headless_post([](void *) { renderMix(4 * 5000); }, nullptr);   // well past the end of the growl's data
    headless_post(lookAtMenu, nullptr);
    key(VK_DOWN);
    key(VK_UP);
    key(VK_DOWN);
    key(VK_END);
    key(VK_UP);
    key(VK_UP);
    key(VK_UP);
    key(VK_END);
    headless_post_key(0, VK_RETURN);
    learnSoundsMenu();

    struct Expected {
        int64_t selection;
        const char *lastPlayed;
        int64_t voices;
    };
    const std::vector<Expected> expected = {
        {1, "enemy.ogg", 1},                              // opened on the growl, which loops on
        {lineOf("enemy footsteps"), "step1.ogg", 1},      // the growl stopped
        {1, "enemy.ogg", 1},
        {lineOf("enemy footsteps"), "step2.ogg", 1},      // the next take
        {back, "step2.ogg", 0},                           // nothing plays on "back"
        {lineOf("menu select"), "menuenter.ogg", 1},
        {lineOf("menu move"), "menuclick.ogg", 1},
        {lineOf("menu music"), "menumusic.ogg", 1},
        {back, "menumusic.ogg", 0},
    };
    ASSERT_EQ(looks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(looks[i].selection, expected[i].selection);
        EXPECT_EQ(looks[i].lastPlayed, expected[i].lastPlayed);
        EXPECT_EQ(looks[i].voices, expected[i].voices);
    }
    // every sound in the centre, at full volume but the menu music (20, as the main menu plays it); then the
    // select chime of Return on "back"
    ASSERT_EQ(played.size(), 8u);
    for (const Played &p : played) {
        EXPECT_EQ(p.pan, 0) << p.name;
        EXPECT_EQ(p.volume, p.name == "menumusic.ogg" ? 20.0 : 100.0) << p.name;
    }
    EXPECT_EQ(played.back().name, "menuenter.ogg");
    EXPECT_FALSE(gadgetExists(MENU_LIST_GADGET));
}

// What the menu shows: its title, the lines.
std::string shownTitle;
int64_t shownLines = 0;

TEST_F(LearnSoundsMenuTest, ItsLinesAreTheTableThenBack)
{
    headless_post(
        [](void *) {
            shownTitle = gadgetText(MENU_TITLE_GADGET);
            shownLines = listCount(MENU_LIST_GADGET);
        },
        nullptr);
    headless_post_key(0, VK_END);
    headless_post_key(0, VK_RETURN);
    learnSoundsMenu();
    const auto &lines = learnSoundLines();
    EXPECT_EQ(shownTitle, "Learn Sounds");
    EXPECT_EQ(shownLines, int64_t(lines.size()) + 1);
    ASSERT_EQ(menuItems.size(), lines.size() + 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(menuItems[i + 1].text, lines[i].text);
        EXPECT_EQ(menuItems[i + 1].selectable, 0) << "Return on a sound line chooses nothing";
    }
    EXPECT_EQ(menuItems.back().text, "back");
    EXPECT_EQ(menuItems.back().selectable, 1);
}

// Whatever the menu loaded is freed when it closes: once its select chime has rung out (the next menu frees it),
// the engine holds the sounds it held before.
TEST_F(LearnSoundsMenuTest, LeavingFreesEverySoundItLoaded)
{
    startGame();   // the game's own sounds are alive, and stay
    headless_post_close(0);
    runMenu("A Menu Before", "", "", "");   // the select sounds of menus before are freed
    const int64_t before = int64_t(snd_live_handles().size());
    ASSERT_GT(before, 40);
    int64_t during = 0;
    headless_post([](void *data) { *static_cast<int64_t *>(data) = int64_t(snd_live_handles().size()); }, &during);
    headless_post_key(0, VK_DOWN);
    headless_post_key(0, VK_DOWN);
    headless_post_key(0, VK_END);
    headless_post_key(0, VK_RETURN);
    learnSoundsMenu();
    EXPECT_GT(during, before + int64_t(learnSoundLines().size()));
    renderMix(soundRate * 2);
    headless_post_close(0);
    runMenu("Next Menu", "", "", "");
    EXPECT_EQ(int64_t(snd_live_handles().size()), before);
}

// "learn sounds" is the main menu's second line; "back" leads to the main menu again, where every line means
// what it meant: Exit still ends the program.
TEST_F(LearnSoundsMenuTest, TheMainMenuOpensItAndBackComesBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto where = [](void *) {
                std::fprintf(stderr, "<%s: %s>", gadgetText(MENU_TITLE_GADGET).c_str(),
                             menuItems[size_t(listSelection(MENU_LIST_GADGET) + 1)].text.c_str());
            };
            headless_post_key(0, VK_DOWN);
            headless_post(where, nullptr);
            headless_post_key(0, VK_RETURN);
            headless_post(where, nullptr);
            headless_post_key(0, VK_END);
            headless_post_key(0, VK_RETURN);
            headless_post(where, nullptr);
            headless_post_key(0, VK_END);
            headless_post_key(0, VK_RETURN);
            mainMenu();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0),
        "^<Main Menu: learn sounds><Learn Sounds: enemy growl><Main Menu: start game>$");
}

// Closing the window while the menu is open ends the program, as in every menu.
TEST_F(LearnSoundsMenuTest, ACloseRequestEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless_post_key(0, VK_DOWN);
            headless_post_close(0);
            learnSoundsMenu();
            std::exit(3);   // back in the main menu: wrong
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
