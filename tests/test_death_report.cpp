// The death report: its statistics line by line, and what a death does: the play time saved, the death sound
// heard to its end with nothing else happening, every sound freed, the statistics shown until dismissed, and a
// next game that starts clean.
#include "brix/death_report.h"
#include "brix/game.h"
#include "brix/settings.h"
#include "brix/speech.h"
#include "key/scan_codes.h"
#include "progtools/text_window.h"
#include "runtime/clock.h"
#include "runtime/preferences.h"
#include "runtime/sound_engine.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "support/game_fixture.h"

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    if (!text.empty() && text.back() == '\n')
        lines.push_back("");
    return lines;
}

const std::string closingLine =
    "Thanks For playing! Corvanta was made to be played by ear, and we hope to hear you on the board again.";

struct ReportCase {
    const char *name;
    int64_t survivedMs;   // clock - gameStartTime
    int64_t level, boardLength, jumpTime;
    float stepDelay;
    int64_t enemySpeed;
    std::vector<std::string> lines;
};

void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeathReportTextTest : public GameWorld, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(DeathReportTextTest, ReadsLineByLine)
{
    const ReportCase &c = GetParam();
    gameStartTime = clockMs() - c.survivedMs;
    Enemy.level = c.level;
    maxpos = c.boardLength;
    jumptime = c.jumpTime;
    stepDelay = c.stepDelay;
    Enemy.speed = c.enemySpeed;
    EXPECT_EQ(linesOf(deathReportText()), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeathReportTextTest, ::testing::Values(
    ReportCase{"level_three", 83000, 3, 40, 800, 250.0f, 500,
               {"You have died!", "You lasted For 1 minute, 23 seconds", "You were on level 3", "Board length: 40",
                "Jump time: 800", "Speed: 250", "Enemy speed: 500", "", closingLine}},
    ReportCase{"under_one_second", 999, 1, 40, 800, 35.0f, 500,
               {"You have died!", "You lasted For ", "You were on level 1", "Board length: 40", "Jump time: 800",
                "Speed: 35", "Enemy speed: 500", "", closingLine}},
    ReportCase{"a_long_run_with_upgrades", 90061000, 57, 1040, 3050, 150.5f, 120,
               {"You have died!", "You lasted For 1 day, 1 hour, 1 minute, 1 second", "You were on level 57",
                "Board length: 1040", "Jump time: 3050", "Speed: 150", "Enemy speed: 120", "", closingLine}},
    ReportCase{"speed_rounds_to_the_nearest", 61000, 2, 50, 1050, 149.6f, 1700,
               {"You have died!", "You lasted For 1 minute, 1 second", "You were on level 2", "Board length: 50",
                "Jump time: 1050", "Speed: 150", "Enemy speed: 1700", "", closingLine}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a death in a game ---------------------------------------------------------------------------------------

// What happened during the death sound's wait, seen at each of its sleeps.
struct Wait {
    int sleeps = 0;
    int64_t messagesAtStart = -1;
    bool messagesTaken = false;
    bool soundPlayedAtFirst = false;
    int64_t savedPlaytime = -1;
    bool windowDuringSound = false;
};
Wait wait;

void duringTheDeathSound(int64_t ms)
{
    GameWorld::soundPlaysFor(ms);   // the device plays on while the game waits
    if (wait.sleeps++ == 0) {
        wait.messagesAtStart = headless_pending_messages();
        wait.soundPlayedAtFirst = true;
        preferences_wait();
        openPreferences(settingsPath());
        wait.savedPlaytime = readPreferenceInt("playtime", -1);
        closePreferences();
    }
    wait.messagesTaken = wait.messagesTaken || headless_pending_messages() != wait.messagesAtStart;
    wait.windowDuringSound = wait.windowDuringSound || gadgetExists(TEXT_WINDOW_AREA);
}

struct ShownReport {
    std::string title, label, text, button;
    int64_t liveSounds = -1;
};
ShownReport shown;

int64_t liveSounds()
{
    int64_t n = 0;
    for (int64_t handle = 1; handle < 100000; ++handle)
        n += snd_exists(handle);
    return n;
}

void lookAtReport(void *)
{
    shown.title = headless_window_title(TEXT_WINDOW);
    shown.label = gadgetText(TEXT_WINDOW_LABEL);
    shown.text = gadgetText(TEXT_WINDOW_AREA);
    shown.button = gadgetText(TEXT_WINDOW_BUTTON);
    shown.liveSounds = liveSounds();
}

class DeathTest : public GameInPlay {
protected:
    void SetUp() override
    {
        GameInPlay::SetUp();
        shown = {};
    }
    // From here on, every sleep of the game is one of the death sound's wait.
    void deathSoundWaitWatched(void (*observer)(int64_t ms) = duringTheDeathSound)
    {
        wait = {};
        clock_on_fake_sleep(observer);
    }
};

TEST_F(DeathTest, SavesPlaysTheDeathSoundToItsEndFreesEverySoundAndShowsTheStatistics)
{
    framesFor(7500);   // the last save was at 5 s, the play time's last once-a-second count at 7 s
    Enemy.level = 3;
    speak("95 HP");
    headless_post(lookAtReport, nullptr);
    headless_post_key(TEXT_WINDOW, VK_RETURN);
    const int64_t before = clockMs();
    const int64_t played = before - playtimeBase;
    deathSoundWaitWatched();
    deathReport();

    // Saved before the death sound: the play time up to the moment of the death.
    EXPECT_GE(played, 7500);
    EXPECT_EQ(wait.savedPlaytime, played);
    // The death sound (a second long here) was heard whole, and nothing was taken from the desktop meanwhile.
    EXPECT_TRUE(wait.soundPlayedAtFirst);
    EXPECT_GE(clockMs() - before, 1000);
    EXPECT_LE(clockMs() - before, 1010);
    EXPECT_FALSE(wait.messagesTaken);
    EXPECT_FALSE(wait.windowDuringSound);
    // Then the statistics, with every sound freed.
    EXPECT_EQ(shown.title, "Corvanta Stats");
    EXPECT_EQ(shown.label, "Text Area");
    EXPECT_EQ(shown.button, "Dismiss");
    EXPECT_EQ(linesOf(shown.text), linesOf(deathReportText()));   // the time survived includes the death sound
    EXPECT_EQ(linesOf(shown.text)[1], "You lasted For 8 seconds");
    EXPECT_EQ(shown.liveSounds, 0);
    // Dismissed: no window left, the game's window in front and the one that new controls go into.
    EXPECT_EQ(headless_window_title(TEXT_WINDOW), "");
    EXPECT_FALSE(gadgetExists(TEXT_WINDOW_AREA));
    EXPECT_EQ(currentWindow(), 0);
    EXPECT_TRUE(windowActive(0));
}

TEST_F(DeathTest, ADeathEndsTheFrameAndTheNextGameStartsClean)
{
    frames(2);
    Player.health = 0;
    money = 25;
    // The frame's own fetches come first: the Escape for the text window is posted once the death sound plays.
    deathSoundWaitWatched([](int64_t ms) {
        if (wait.sleeps++ == 0)
            headless_post_key(TEXT_WINDOW, VK_ESCAPE);
        GameWorld::soundPlaysFor(ms);
    });
    EXPECT_EQ(gameFrame(), FrameResult::Died);
    EXPECT_GT(wait.sleeps, 150);
    EXPECT_EQ(liveSounds(), 0);
    EXPECT_FALSE(gadgetExists(TEXT_WINDOW_AREA));
    EXPECT_EQ(currentWindow(), 0);
    clock_on_fake_sleep(nullptr);

    // The main menu starts the next game: its sounds are there again, its state afresh, and the keys work.
    clock_advance(2000);
    startGame();
    EXPECT_EQ(Player.health, 100.0f);
    EXPECT_EQ(money, 0);
    EXPECT_TRUE(sound_is_playing(ambience));
    EXPECT_GT(liveSounds(), 40);
    frames(3);
    tap(KEY_M);
    EXPECT_EQ(lastSpoken(), "0 dollars");
}

} // namespace
