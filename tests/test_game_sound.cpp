// Game sounds: the distance rule that places a sound for the player's ears, and what happens to records that
// name no sound.
#include "brix/startup.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "runtime/window_testing.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "support/game_fixture.h"
#include "support/sound_data.h"

#include <cstdio>

namespace {

class GameSoundTest : public GameWorld {};

struct PlaceCase {
    const char *name;
    float lx, ly, sx, sy;
    int pan;
    double volume;
};

const PlaceCase placeCases[] = {
    {"same square", 0, 0, 0, 0, 0, 100},
    {"three to the right", 0, 0, 3, 0, 36, 88},
    {"nine to the left, pan clamped", 9, 0, 0, 0, -100, 64},
    {"24 to the right", 0, 0, 24, 0, 100, 4},
    {"25 to the right: silent", 0, 0, 25, 0, 100, 0},
    {"30 straight above: the floor", 0, 0, 0, 30, 0, 5},
    {"2 right and 30 above", 0, 0, 2, 30, 24, 3},
    {"listener above the source", 0, 10, 0, 0, 0, 60},
    {"fractional listener", 10.5f, 0, 12, 0, 18, 94},
};

TEST_F(GameSoundTest, PlacementFollowsTheDistanceRule)
{
    GameSound s;
    sound_load(s, "jump.ogg", 0);
    ASSERT_NE(s.handle, 0);
    for (const PlaceCase &c : placeCases) {
        sound_place(s, c.lx, c.ly, c.sx, c.sy);
        SndSoundInfo info{};
        ASSERT_TRUE(snd_inspect(s.handle, info));
        EXPECT_EQ(info.pan, c.pan) << c.name;
        EXPECT_DOUBLE_EQ(info.volume, c.volume) << c.name;
    }
}

TEST_F(GameSoundTest, PanRoundsHalvesToEven)
{
    GameSound s;
    sound_load(s, "jump.ogg", 0);
    for (auto [pan, expected] : {std::pair{18.5f, 18}, {19.5f, 20}, {-18.5f, -18}, {-0.5f, 0}, {99.6f, 100}}) {
        sound_set_pan(s, pan);
        SndSoundInfo info{};
        ASSERT_TRUE(snd_inspect(s.handle, info));
        EXPECT_EQ(info.pan, expected) << pan;
    }
}

TEST_F(GameSoundTest, LoopFlagIsOnlyOne)
{
    GameSound once, looped;
    sound_load(once, "item.ogg", 2);
    sound_load(looped, "item.ogg", 1);
    EXPECT_EQ(once.loop, 0);
    EXPECT_EQ(looped.loop, 1);
    EXPECT_EQ(looped.name, "item.ogg");
}

TEST_F(GameSoundTest, PlacedPlayStartsWithItsPlaceAndFreeEmptiesTheRecord)
{
    GameSound s;
    sound_load(s, "enemy.ogg", 1);
    sound_play_at(s, 0, 0, 3, 0);
    EXPECT_EQ(sound_is_playing(s), 1);
    SndSoundInfo info{};
    ASSERT_TRUE(snd_inspect(s.handle, info));
    EXPECT_EQ(info.pan, 36);
    int64_t handle = s.handle;
    sound_free(s);
    EXPECT_FALSE(snd_exists(handle));
    EXPECT_EQ(s.handle, 0);
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(sound_is_playing(s), 0);
    // An empty record: placing, volume and stopping do nothing; a placed play shows nothing.
    sound_set_volume(s, 50);
    sound_stop(s);
    sound_play_at(s, 0, 0, 1, 0);
    EXPECT_TRUE(headless_message_boxes().empty());
}

TEST_F(GameSoundTest, MissingNameIsReportedAndGivesNoSound)
{
    GameSound s;
    sound_load(s, "Jump.ogg", 0);   // names are case-sensitive
    EXPECT_EQ(s.handle, 0);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].title, "Error");
    EXPECT_EQ(headless_message_boxes()[0].text, "file Jump.ogg is corrupted.");
}

// A sound set patched by appending holds a name twice: the first entry of that name is the sound, as everywhere.
TEST_F(GameSoundTest, TheFirstEntryOfANameIsTheSound)
{
    std::vector<unsigned char> first = makeWav(4410), second = makeWav(8820);
    sound_open_data(writeRawPack(tempPath("twice.dat"), {{"wall.ogg", first}, {"wall.ogg", second}}));
    GameSound s;
    sound_load(s, "wall.ogg", 0);
    ASSERT_NE(s.handle, 0) << "the sound was lost";
    SndSoundInfo info{};
    ASSERT_TRUE(snd_inspect(s.handle, info));
    EXPECT_EQ(info.frames, 4410);
    EXPECT_TRUE(headless_message_boxes().empty());
}

// A sound that cannot be played tells the player which one and ends the program with a failure status; with no
// sound device, the player first hears why. Each box is printed by the child so that the parent can see it.
void printEveryMessageBox()
{
    headless_set_message_box_hook([] {
        const ShownMessageBox &box = headless_message_boxes().back();
        std::fprintf(stderr, "[%s|%s|%d]\n", box.title.c_str(), box.text.c_str(), int(box.flags));
    });
}

TEST_F(GameSoundTest, PlayingAnInvalidSoundEndsTheProgramWithAFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            printEveryMessageBox();
            sound_on_failure(soundCannotPlay);
            GameSound s;
            s.name = "ghost.ogg";
            sound_play(s);
        },
        ::testing::ExitedWithCode(1), "^\\[Error\\|ghost.ogg is an invalid sound.\\|16\\]\n$");
}

TEST_F(GameSoundTest, WithoutASoundDeviceThePlayerLearnsWhyFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            printEveryMessageBox();
            snd_reset_for_tests();
            snd_simulate_no_device(true);
            snd_register_ogg_decoder();
            snd_init();
            sound_on_failure(soundCannotPlay);
            GameSound music;
            sound_load(music, "menumusic.ogg", 1);
            sound_play(music);
        },
        ::testing::ExitedWithCode(1),
        "^\\[Error\\|No sound device could be opened[^]]*sound server[^]]*\\|16\\]\n"
        "\\[Error\\|menumusic.ogg is an invalid sound.\\|16\\]\n$");
}

TEST_F(GameSoundTest, WithoutAHandlerAnInvalidSoundIsSkipped)
{
    sound_on_failure(nullptr);
    GameSound s;
    s.name = "ghost.ogg";
    sound_play(s);
    EXPECT_TRUE(headless_message_boxes().empty());
}

} // namespace
