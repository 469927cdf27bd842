// The audio menu and the main menu on the headless desktop: what the player hears and gets when moving, choosing
// and closing.
#include "brix/main_menu.h"
#include "brix/speech.h"
#include "brix/speech_history.h"
#include "menu/audio_menu.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "support/game_fixture.h"
#include "support/headless.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

enum : int64_t { VK_END = 0x23, VK_UP = 0x26, VK_DOWN = 0x28 };

// What the menu did, seen from inside its loop: each message is followed by a look at the desktop and the sounds.
struct MenuLook {
    int64_t selection;
    int64_t voices;        // voices in use: music, click and select sounds
    bool listFocused;
    int64_t quietLoops;    // playing sounds at volume 20 (the music, under the speech)
};
std::vector<MenuLook> looks;

int64_t playingAtVolume20()
{
    int64_t n = 0;
    for (int64_t handle = 1; handle < 1000; ++handle) {
        SndSoundInfo info{};
        if (snd_inspect(handle, info) && info.volume == 20 && snd_status(handle) == 1)
            ++n;
    }
    return n;
}

void lookAtMenu(void *)
{
    looks.push_back({listSelection(MENU_LIST_GADGET), snd_voices_in_use(), focusedGadget() == MENU_LIST_GADGET,
                     playingAtVolume20()});
}

class AudioMenuTest : public GameWorld {
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        looks.clear();
        clearMenu();
        addMenuItem("start game", "start", 1);
        addMenuItem("an information line", "", 0);
        addMenuItem("Exit", "exit", 1);
    }
    void key(int64_t vk)
    {
        headless_post_key(0, vk);
        headless_post(lookAtMenu, nullptr);
    }
};

TEST_F(AudioMenuTest, OpensOnTheFirstEntryWithMusicAndNoClick)
{
    headless_post(lookAtMenu, nullptr);
    headless_post_close(0);
    EXPECT_EQ(runMenu("Main Menu", "menuclick.ogg", "menuenter.ogg", "menumusic.ogg"), 0);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].selection, 0);
    EXPECT_EQ(looks[0].voices, 1);   // the music alone
    EXPECT_EQ(looks[0].quietLoops, 1);
    EXPECT_TRUE(looks[0].listFocused);
    EXPECT_EQ(playingAtVolume20(), 0);   // stopped with the menu
}

// The first samples of the music that the player hears, rendered the moment its voice starts.
float firstMusicPeak = -1;

float peakOfNextFrames(int64_t frames)
{
    std::vector<float> out(size_t(frames) * 2);
    snd_render(out.data(), frames);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

TEST_F(AudioMenuTest, MusicIsQuietFromItsFirstSample)
{
    firstMusicPeak = -1;
    snd_set_play_observer([](int64_t) {
        if (firstMusicPeak < 0)
            firstMusicPeak = peakOfNextFrames(220);   // 10 ms
    });
    headless_post_close(0);
    runMenu("Main Menu", "", "", "menumusic.ogg");
    snd_set_play_observer(nullptr);

    GameSound full;
    sound_load(full, "menumusic.ogg", 1);
    sound_play(full);
    float fullPeak = peakOfNextFrames(220);
    ASSERT_GT(fullPeak, 0.01f);
    EXPECT_NEAR(firstMusicPeak / fullPeak, 0.2f, 0.02f) << "the music must start at volume 20, not louder";
    sound_free(full);
}

TEST_F(AudioMenuTest, TheMusicPlaysOnPastItsEnd)
{
    // The loopback device moves only when it is rendered: well past the end of the music's tone, it still plays.
    headless_post([](void *) { renderMix(3 * toneFrames); }, nullptr);
    headless_post(lookAtMenu, nullptr);
    headless_post_close(0);
    runMenu("Main Menu", "menuclick.ogg", "menuenter.ogg", "menumusic.ogg");
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].quietLoops, 1);
}

TEST_F(AudioMenuTest, MovesClickAndStopAtTheEnds)
{
    key(VK_UP);     // at the first entry: nothing
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_DOWN);   // at the last entry: nothing
    headless_post_close(0);
    EXPECT_EQ(runMenu("Menu", "menuclick.ogg", "menuenter.ogg", ""), 0);
    ASSERT_EQ(looks.size(), 4u);
    EXPECT_EQ(looks[0].selection, 0);
    EXPECT_EQ(looks[0].voices, 0);
    EXPECT_EQ(looks[1].selection, 1);
    EXPECT_EQ(looks[1].voices, 1);   // the click
    EXPECT_EQ(looks[2].selection, 2);
    EXPECT_EQ(looks[3].selection, 2);
}

TEST_F(AudioMenuTest, ReturnOnAnInformationLineStaysAndOnAnEntryChoosesIt)
{
    key(VK_DOWN);
    key(VK_RETURN);   // information line: the select sound, the menu stays
    key(VK_DOWN);
    headless_post_key(0, VK_RETURN);
    int64_t chosen = runMenu("Main Menu", "menuclick.ogg", "menuenter.ogg", "menumusic.ogg");
    EXPECT_EQ(chosen, 3);
    EXPECT_EQ(menuItems[size_t(chosen)].id, "exit");
    EXPECT_EQ(menuItems[size_t(chosen)].text, "Exit");
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_EQ(looks[1].selection, 1);
    // After the menu: its controls are gone, the music stopped, the select sound plays on alone.
    EXPECT_FALSE(gadgetExists(MENU_LIST_GADGET));
    EXPECT_FALSE(gadgetExists(MENU_TITLE_GADGET));
    EXPECT_EQ(snd_voices_in_use(), 1);
    EXPECT_EQ(menuItems.size(), 4u);
    // Return on the window no longer means anything.
    headless_post_key(0, VK_RETURN);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(pollEvent(), EVENT_MENU);
}

TEST_F(AudioMenuTest, EmptyMenuLeavesOnlyOnClose)
{
    clearMenu();
    EXPECT_EQ(menuItems.size(), 1u);
    headless_post_key(0, VK_RETURN);
    headless_post(lookAtMenu, nullptr);
    headless_post_close(0);
    EXPECT_EQ(runMenu("Speech History", "menuclick.ogg", "menuenter.ogg", ""), 0);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].selection, -1);
    EXPECT_EQ(looks[0].voices, 1);   // the select sound played, and the menu stayed
}

TEST_F(AudioMenuTest, SpeechHistoryListsEveryLineOldestFirst)
{
    speak("first");
    speak("second");
    speak("second");
    headless_post_key(0, VK_RETURN);
    showSpeechHistory();
    ASSERT_EQ(menuItems.size(), 4u);
    EXPECT_EQ(menuItems[1].text, "first");
    EXPECT_EQ(menuItems[3].text, "second");
    EXPECT_EQ(menuItems[1].selectable, 1);
    EXPECT_EQ(speechHistory.size(), 3u);   // viewing changes nothing
}

// The history of a game in which nothing was said yet: F5 says so instead of opening a list no key leaves.
// (Checked in a child: without that, the history would open and only a close request would get out of it.)
TEST_F(AudioMenuTest, AnEmptySpeechHistoryIsSaidNotShown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless_post(
                [](void *) {
                    if (gadgetExists(MENU_LIST_GADGET)) {
                        std::fprintf(stderr, "<an empty history opened>");
                        headless_post_close(0);
                    }
                },
                nullptr);
            showSpeechHistory();
            std::fprintf(stderr, "<%s|%zu>", speechHistory.back().c_str(), speechHistory.size());
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "^<The speech history is empty.\\|1>");
}

// Closing the window while the history is open ends the program, as a close request does everywhere in a game.
TEST_F(AudioMenuTest, ACloseRequestInTheSpeechHistoryEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            speak("a line");
            headless_post_close(0);
            showSpeechHistory();
            std::exit(3);   // back in the game: wrong
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioMenuTest, MainMenuLines)
{
    playtime = 3723000;
    runs = 1;
    // Exit ends the program: the lines are checked from inside the menu, printed for the parent to see.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless_post(
                [](void *) {
                    for (size_t i = 1; i < menuItems.size(); ++i)
                        std::fprintf(stderr, "<%s>", menuItems[i].text.c_str());
                },
                nullptr);
            headless_post_key(0, VK_END);
            headless_post_key(0, VK_RETURN);
            mainMenu();
        },
        ::testing::ExitedWithCode(0),
        "<start game><learn sounds><You've been playing for a total of 1 hour, 2 minutes, 3 seconds!>"
        "<CRV has been run a total of 1 times on this platform!><Exit>");
}

TEST_F(AudioMenuTest, MainMenuOnAFirstRunAndAClose)
{
    playtime = 0;
    runs = 0;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless_post(
                [](void *) { std::fprintf(stderr, "<%s>", menuItems[3].text.c_str()); }, nullptr);
            headless_post_close(0);
            mainMenu();
        },
        ::testing::ExitedWithCode(0), "<You've been playing for a total of !>");
}

} // namespace
