// Hours of play in one run: game after game on the fake clock, the player's keys chosen by seeded draws (walking,
// jumping, every weapon, the copter, the information keys, the store, pauses, deaths and Escape back to the main
// menu). What must hold however long the program runs:
// - every game frees what it loaded: back at the menu, and again when the next game has started, the number of live
//   sounds is what it was after the first game that ended the same way and at the first game's start;
// - voices come back: in a running game the voices in use are exactly the sounds that play, and none is in use
//   once a game is over;
// - memory settles: the resident size at the end is within a stated number of pages of the size after the first
//   games;
// - the game's timers are as exact after hours of uptime as in the first minute: a walk of four squares and the
//   enemy's blows come at the same moments.
// CRV_SOAK_HOURS sets the game time played (a decimal number; default a short run). CRV_SOAK_SEED seeds the
// player's choices and the game's own draws.
// A run shorter than eight hours first lets the main menu stand for the difference, so the games it plays happen
// as late in the program's life as in an eight-hour session.
#include "brix/board.h"
#include "brix/enemy.h"
#include "brix/game.h"
#include "brix/main_menu.h"
#include "brix/speech.h"
#include "key/scan_codes.h"
#include "menu/audio_menu.h"
#include "progtools/text_window.h"
#include "runtime/clock.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "support/game_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// 24 minutes of play: a few seconds of real time, some fifteen under the sanitizers.
constexpr double defaultHours = 0.4;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underSanitizer = true;
#else
constexpr bool underSanitizer = false;
#endif

constexpr int64_t MINUTE = 60 * 1000, HOUR = 60 * MINUTE;
constexpr int64_t SESSION = 8 * HOUR;   // the uptime the last games reach, however short the run
enum : int64_t { VK_END = 0x23, VK_DOWN = 0x28 };

double envNumber(const char *name, double fallback)
{
    const char *text = std::getenv(name);
    return text && *text ? std::strtod(text, nullptr) : fallback;
}

int64_t residentPages()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident;
}

// Bytes held by what the headless desktop keeps of every prompt and message box it answered: it grows with the
// store visits by design and is allowed for.
int64_t bytesOf(const std::string &s)
{
    return s.capacity() > 15 ? int64_t(s.capacity()) + 1 : 0;
}

int64_t recordBytes()
{
    int64_t bytes = int64_t(headless_prompts().capacity() * sizeof(ShownPrompt) +
                            headless_message_boxes().capacity() * sizeof(ShownMessageBox));
    for (const ShownPrompt &p : headless_prompts())
        bytes += bytesOf(p.title) + bytesOf(p.message) + bytesOf(p.defaultText);
    for (const ShownMessageBox &m : headless_message_boxes())
        bytes += bytesOf(m.title) + bytesOf(m.text);
    return bytes;
}

// The sounds that play now, counted by asking each live sound.
int64_t soundsPlaying()
{
    int64_t n = 0;
    for (int64_t handle : snd_live_handles())
        n += snd_status(handle) == 1;
    return n;
}

// ---- answering the windows the game opens: each waits, one message at a time, for its window -----------------

// The store: the line to choose and whether to leave afterwards. Purchases are answered by the prompt answers
// queued before the store opens.
struct StoreVisit {
    int64_t purchases = 0;   // lines still to choose
    std::mt19937 *draws = nullptr;
};
StoreVisit storeVisit;
int64_t windowsUnanswered = 0;   // windows the player means to answer that have not come up yet

bool storeShown()
{
    return gadgetExists(MENU_LIST_GADGET) && gadgetText(MENU_TITLE_GADGET) == "Store Menu";
}

void answerTheStore(void *)
{
    if (!storeShown()) {
        headless_post(answerTheStore, nullptr);
        return;
    }
    if (storeVisit.purchases-- > 0) {
        const int64_t line = std::uniform_int_distribution<int64_t>(0, 12)(*storeVisit.draws);
        for (int64_t i = 0; i < line; ++i)
            headless_post_key(0, VK_DOWN);
        headless_post_key(0, VK_RETURN);
        headless_post(answerTheStore, nullptr);   // the store comes back after the purchase
    } else {
        headless_post_key(0, VK_END);
        headless_post_key(0, VK_RETURN);
        --windowsUnanswered;
    }
}

void leaveTheMenuNamed(const char *title, void (*self)(void *))
{
    if (!(gadgetExists(MENU_LIST_GADGET) && gadgetText(MENU_TITLE_GADGET) == title)) {
        headless_post(self, nullptr);
        return;
    }
    headless_post_key(0, VK_RETURN);
    --windowsUnanswered;
}

void startFromTheMainMenu(void *)
{
    leaveTheMenuNamed("Main Menu", startFromTheMainMenu);   // its first line: start game
}

void leaveTheSpeechHistory(void *)
{
    leaveTheMenuNamed("Speech History", leaveTheSpeechHistory);
}

// The death report and the key help: a text window, dismissed once it is up.
void dismissTheTextWindow(void *)
{
    if (!gadgetExists(TEXT_WINDOW_AREA)) {
        headless_post(dismissTheTextWindow, nullptr);
        return;
    }
    headless_post_key(TEXT_WINDOW, VK_RETURN);
    --windowsUnanswered;
}

// Every wait of the game lets the sound device play on by as long; a death's report is answered once the death
// sound plays.
bool deathAnswered = false;

void duringEveryWait(int64_t ms)
{
    GameWorld::soundPlaysFor(ms);
    if (Player.health <= 0 && !deathAnswered) {
        deathAnswered = true;
        ++windowsUnanswered;
        headless_post(dismissTheTextWindow, nullptr);
    }
}

// ---- the timers, looked at in a game set up the same way at any hour ----------------------------------------

struct TimerLook {
    std::vector<int64_t> steps;   // ms from pressing Right to each of four steps
    std::vector<int64_t> blows;   // ms from the enemy's arrival in reach to each of three blows
    int64_t frameMs = 0;          // what one frame lets pass
    bool operator==(const TimerLook &) const = default;
};

std::string describe(const TimerLook &t)
{
    std::string s = "steps at";
    for (int64_t ms : t.steps)
        s += " " + std::to_string(ms);
    s += " ms; blows at";
    for (int64_t ms : t.blows)
        s += " " + std::to_string(ms);
    return s + " ms; a frame " + std::to_string(t.frameMs) + " ms";
}

// The same rules to the millisecond: the clock moved on one ms at a time and the rule asked after each, the walk
// started once at each of two clock readings of different rounding (a reading kept in a float at this hour would
// round them apart). The ms between steps and between blows.
struct RuleLook {
    std::vector<int64_t> stepGaps, blowGaps;
    bool operator==(const RuleLook &) const = default;
};

std::string describe(const RuleLook &r)
{
    std::string s = "ms between steps";
    for (int64_t ms : r.stepGaps)
        s += " " + std::to_string(ms);
    s += "; between blows";
    for (int64_t ms : r.blowGaps)
        s += " " + std::to_string(ms);
    return s;
}

void PrintTo(const TimerLook &t, std::ostream *os)
{
    *os << describe(t);
}

void PrintTo(const RuleLook &r, std::ostream *os)
{
    *os << describe(r);
}

class Soak : public GameWorld {
protected:
    // The key goes down, then (once its message is queued) whatever answers the window it opens waits in turn.
    void pressFor(int64_t scanCode, int n, void (*answer)(void *) = nullptr)
    {
        press(scanCode);
        if (answer) {
            ++windowsUnanswered;
            headless_post(answer, nullptr);
        }
        run(n);
        release(scanCode);
        run(1);
    }
    // Runs up to n frames; false once the game has ended (result says how).
    bool run(int n)
    {
        for (int i = 0; i < n && result == FrameResult::Running; ++i) {
            result = gameFrame();
            ++frameCount;
            if (result == FrameResult::Running && frameCount % 997 == 0)
                checkVoices();
        }
        return result == FrameResult::Running;
    }
    // Escape, as the player leaves a game for the menu (a death in the same frames ends it too).
    void leaveTheGame()
    {
        press(KEY_ESCAPE);
        run(4);
        release(KEY_ESCAPE);
        ASSERT_NE(result, FrameResult::Running) << "Escape did not end the game";
    }
    void checkVoices()
    {
        if (paused)
            return;   // paused voices hold their place without playing
        const int64_t playing = soundsPlaying();
        const int64_t inUse = snd_voices_in_use();
        if (inUse != playing)
            ++voiceMismatches;
        EXPECT_EQ(inUse, playing) << "frame " << frameCount << ": voices in use against sounds playing";
    }

    void startAGame()
    {
        ++windowsUnanswered;
        headless_post(startFromTheMainMenu, nullptr);
        ASSERT_TRUE(mainMenuStartsGame());
        sleepMs(200);
        // The speech history keeps every line of the run by design (and F5 shows it whole): emptied here, so that
        // what the resident size measures is what the games leave behind, not the history's lines.
        speechHistory.clear();
        speechHistory.shrink_to_fit();
        startGame();
        result = FrameResult::Running;
        deathAnswered = false;
        // Every game starts with what the first one started with.
        ++gamesStarted;
        const int64_t live = int64_t(snd_live_handles().size());
        if (!soundsAtStart)
            soundsAtStart = live;
        EXPECT_EQ(live, *soundsAtStart) << "live sounds at the start of game " << gamesStarted;
    }

    TimerLook lookAtTheTimers()
    {
        TimerLook look;
        startAGame();
        // Nothing else comes: no item, no enemy of its own accord; the player on the ground at square 0 at the
        // walking speed a run starts with.
        const int64_t heldBack = clockMs() + 100 * MINUTE;
        enemySpawnTimer = heldBack;
        itemSpawnTimer = heldBack;
        jumping = 0;
        walkDelay = 250;
        maxpos = std::max<int64_t>(maxpos, 10);
        Player.x = 0;
        Player.health = 100;
        run(2);
        int64_t before = clockMs();
        run(1);
        look.frameMs = clockMs() - before;

        const int64_t pressed = clockMs();
        press(KEY_RIGHT);
        while (Player.x < 4 && run(1))
            if (int64_t(Player.x) > int64_t(look.steps.size()))
                look.steps.push_back(clockMs() - pressed);
        release(KEY_RIGHT);
        run(1);

        // The enemy on the player's square, standing still, health enough to outlast the look.
        Enemy.dead = 0;
        Enemy.x = int64_t(Player.x);
        Enemy.health = 100000;
        Enemy.lastMove = heldBack;
        const int64_t arrived = clockMs();
        Enemy.lastAttack = arrived;
        float health = Player.health;
        while (look.blows.size() < 3 && run(1))
            if (Player.health < health) {
                health = Player.health;
                look.blows.push_back(clockMs() - arrived);
            }
        leaveTheGame();
        EXPECT_EQ(result, FrameResult::Escaped);
        sleepMs(200);
        return look;
    }

    RuleLook lookAtTheRules()
    {
        RuleLook look;
        startAGame();
        run(2);   // the keyboard read at least once, as in any game before its Escape
        const int64_t heldBack = clockMs() + 100 * MINUTE;
        enemySpawnTimer = heldBack;
        itemSpawnTimer = heldBack;
        jumping = 0;
        walkDelay = 250;
        stepDelay = 250.0f;
        maxpos = std::max<int64_t>(maxpos, 20);
        Player.x = 0;
        for (int64_t residue : {1, 3}) {   // the clock's reading modulo 4 when the walk starts
            clock_advance((residue - clockMs() % 4 + 4) % 4);
            moveTimer = clockMs();
            int64_t last = clockMs();
            for (int step = 0; step < 4; ++step) {
                const float from = Player.x;
                for (int ms = 0; ms < 10000 && Player.x == from; ++ms) {
                    clock_advance(1);
                    stepRight();
                }
                look.stepGaps.push_back(clockMs() - last);
                last = clockMs();
            }
        }
        Enemy.dead = 0;
        Enemy.x = int64_t(Player.x);
        Enemy.health = 100000;
        Enemy.lastMove = heldBack;
        Enemy.lastAttack = clockMs();
        int64_t last = clockMs();
        for (int blow = 0; blow < 3; ++blow) {
            const float health = Player.health;
            for (int ms = 0; ms < 10000 && Player.health == health; ++ms) {
                clock_advance(1);
                updateEnemy();
            }
            look.blowGaps.push_back(clockMs() - last);
            last = clockMs();
        }
        leaveTheGame();
        EXPECT_EQ(result, FrameResult::Escaped);
        sleepMs(200);
        return look;
    }

    FrameResult result = FrameResult::Running;
    int64_t gamesStarted = 0;   // the timers' games included
    std::optional<int64_t> soundsAtStart;
    int64_t frameCount = 0;
    int64_t voiceMismatches = 0;
};

struct Figures {
    int64_t games = 0, deaths = 0, escapes = 0, storeVisits = 0, purchases = 0, pauses = 0, copterToggles = 0,
            histories = 0, helps = 0;
};

TEST_F(Soak, HoursOfPlayFreeWhatEachGameLoadedAndKeepTheTimersExact)
{
    const double hours = envNumber("CRV_SOAK_HOURS", defaultHours);
    const int64_t playMs = int64_t(hours * double(HOUR));
    const uint32_t seed = uint32_t(envNumber("CRV_SOAK_SEED", 20261213));
    std::mt19937 draws(seed);   // the player's choices
    random_seed(seed);          // the game's own draws
    auto between = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(draws); };
    storeVisit.draws = &draws;
    clock_on_fake_sleep(duringEveryWait);
    const auto realStart = std::chrono::steady_clock::now();

    // In the program's first minute.
    clock_advance(MINUTE);
    const TimerLook early = lookAtTheTimers();
    ASSERT_EQ(early.steps.size(), 4u);
    ASSERT_EQ(early.blows.size(), 3u);
    // Each step falls due a walking delay after the last, and is taken at the first frame from then on.
    for (size_t i = 0; i < early.steps.size(); ++i) {
        const int64_t since = early.steps[i] - (i == 0 ? 0 : early.steps[i - 1]);
        EXPECT_GE(since, i == 0 ? 0 : 250) << describe(early);
        EXPECT_LE(since, (i == 0 ? 0 : 250) + early.frameMs) << describe(early);
    }
    for (size_t i = 0; i < early.blows.size(); ++i) {
        const int64_t since = early.blows[i] - (i == 0 ? 0 : early.blows[i - 1]);
        EXPECT_GE(since, 1500) << describe(early);
        EXPECT_LE(since, 1500 + early.frameMs) << describe(early);
    }
    const RuleLook earlyRules = lookAtTheRules();
    EXPECT_EQ(earlyRules, (RuleLook{{250, 250, 250, 250, 250, 250, 250, 250}, {1500, 1500, 1500}}));
    // The menu stands for what a short run does not play, so its games are as late in the program's life.
    if (playMs < SESSION)
        clock_advance(SESSION - playMs);

    Figures figures;
    std::optional<int64_t> soundsAfterDeath, soundsAfterEscape;
    std::vector<std::pair<int64_t, int64_t>> rss;   // (games played, pages)
    int64_t warmPages = 0, warmRecords = 0;
    const int64_t playedFrom = clockMs();

    while (clockMs() - playedFrom < playMs) {
        startAGame();
        ++figures.games;

        // How this game goes: some are left by Escape after a while, in the others the player stops fighting
        // after a while and lets the enemy win.
        const int64_t gameStart = clockMs();
        const bool toTheDeath = between(0, 9) < 6;
        const int64_t fightFor = between(30, 600) * 1000;
        const int64_t lastsAtMost = toTheDeath ? 30 * MINUTE : fightFor;
        while (result == FrameResult::Running) {
            const int64_t played = clockMs() - gameStart;
            if (played >= lastsAtMost || clockMs() - playedFrom >= playMs) {
                leaveTheGame();
                break;
            }
            const bool fighting = played < fightFor;
            if (!fighting && Copter.off == 0) {
                pressFor(KEY_7, 1);   // the copter would fight for the player
                ++figures.copterToggles;
                continue;
            }
            // Where the player heads: the enemy while it lives, otherwise the item or anywhere.
            int64_t target = between(0, maxpos);
            if (Enemy.dead == 0)
                target = Enemy.x;
            else if (Item.taken == 0)
                target = Item.x;
            const int64_t towards = target < int64_t(Player.x) ? KEY_LEFT : KEY_RIGHT;
            const int64_t pick = between(0, fighting ? 99 : 29);
            if (pick < 20) {
                pressFor(between(0, 3) == 0 ? (towards == KEY_LEFT ? KEY_RIGHT : KEY_LEFT) : towards,
                         int(between(5, 120)));
            } else if (pick < 30) {
                run(int(between(10, 300)));   // listening
            } else if (pick < 38) {
                pressFor(between(0, 1) ? KEY_UP : KEY_I, 1);
            } else if (pick < 48) {
                pressFor(KEY_1 + between(0, 5), 1);
            } else if (pick < 68) {
                pressFor(KEY_SPACE, int(between(1, 80)));
            } else if (pick < 72) {
                pressFor(KEY_7, 1);
                ++figures.copterToggles;
            } else if (pick < 86) {
                static const int64_t info[] = {KEY_M, KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_C, KEY_A,
                                               KEY_H, KEY_K, KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F6, KEY_F7,
                                               KEY_F8, KEY_PGUP, KEY_PGDN};
                const bool shifted = between(0, 4) == 0;
                if (shifted)
                    press(KEY_LSHIFT);
                pressFor(info[between(0, int64_t(std::size(info)) - 1)], 1);
                if (shifted)
                    release(KEY_LSHIFT);
            } else if (pick < 93) {
                // The store: a few purchases, each answered with the most the money pays for, a number typed over
                // it (perhaps too many), or Cancel; then the way out.
                std::vector<PromptAnswer> answers;
                storeVisit.purchases = between(0, 3);
                for (int64_t i = 0; i < storeVisit.purchases; ++i) {
                    const int64_t how = between(0, 2);
                    answers.push_back(how == 0   ? PromptAnswer{""}
                                      : how == 1 ? PromptAnswer{"\b\b\b" + std::to_string(between(0, 20))}
                                                 : PromptAnswer{"", PromptEnd::Cancel});
                }
                figures.purchases += storeVisit.purchases;
                headless_answer_prompts(answers);
                pressFor(KEY_S, 1, answerTheStore);
                ++figures.storeVisits;
            } else if (pick < 96) {
                pressFor(KEY_P, 1);
                run(int(between(1, 500)));
                pressFor(KEY_P, 1);
                ++figures.pauses;
            } else if (pick < 98) {
                pressFor(KEY_F12, 1, dismissTheTextWindow);
                ++figures.helps;
            } else {
                pressFor(KEY_F5, 1, leaveTheSpeechHistory);
                ++figures.histories;
            }
        }
        ASSERT_NE(result, FrameResult::Running);
        // Back at the menu: nothing plays, and what lives is what lived after the first game that ended so.
        const bool died = result == FrameResult::Died;
        if (died) {
            ++figures.deaths;
        } else {
            sleepMs(200);
            ++figures.escapes;
        }
        EXPECT_EQ(snd_voices_in_use(), 0) << "after game " << figures.games;
        const int64_t live = int64_t(snd_live_handles().size());
        std::optional<int64_t> &firstOfKind = died ? soundsAfterDeath : soundsAfterEscape;
        if (!firstOfKind)
            firstOfKind = live;
        EXPECT_EQ(live, *firstOfKind) << "live sounds after game " << figures.games
                                      << (died ? " (a death)" : " (Escape)");
        EXPECT_FALSE(gadgetExists(TEXT_WINDOW_AREA));
        EXPECT_EQ(windowsUnanswered, 0) << "a window the player expected did not come up";
        if (figures.games == 2) {
            warmPages = residentPages();
            warmRecords = recordBytes();
        }
        rss.push_back({figures.games, residentPages()});
        if (HasFailure())
            break;
    }
    const int64_t endPages = residentPages();
    const int64_t endRecords = recordBytes();

    // Now as late in the program's life as an eight-hour session: the same timers, to the millisecond.
    const TimerLook late = lookAtTheTimers();
    EXPECT_EQ(late, early) << "first minute: " << describe(early) << "\nafter " << clockMs() / MINUTE
                           << " minutes: " << describe(late);

    const RuleLook lateRules = lookAtTheRules();
    EXPECT_EQ(lateRules, earlyRules) << "first minute: " << describe(earlyRules) << "\nafter " << clockMs() / MINUTE
                                     << " minutes: " << describe(lateRules);

    const double realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    const int64_t page = sysconf(_SC_PAGESIZE);
    std::printf("soak: %.2f h of play (clock at %.2f h) in %.1f s real time, %" PRId64 " frames\n", hours,
                double(clockMs()) / double(HOUR), realSeconds, frameCount);
    std::printf("soak: %" PRId64 " games, %" PRId64 " deaths, %" PRId64 " left by Escape, %" PRId64
                " store visits (%" PRId64 " purchases tried), %" PRId64 " pauses, %" PRId64 " copter switches, %"
                PRId64 " key helps, %" PRId64 " speech histories\n",
                figures.games, figures.deaths, figures.escapes, figures.storeVisits, figures.purchases,
                figures.pauses, figures.copterToggles, figures.helps, figures.histories);
    std::printf("soak: live sounds at each game's start %" PRId64 ", after a death %" PRId64 ", after Escape %" PRId64
                "; voice checks that differed %" PRId64 "\n",
                soundsAtStart.value_or(-1), soundsAfterDeath.value_or(-1), soundsAfterEscape.value_or(-1),
                voiceMismatches);
    std::printf("soak: timers at the end: %s; %s\n", describe(late).c_str(), describe(lateRules).c_str());
    std::printf("soak: resident pages (%" PRId64 " bytes each) after each game:", page);
    for (const auto &[game, pages] : rss)
        std::printf(" %" PRId64 ":%" PRId64, game, pages);
    std::printf("\n");

    // Memory: once the first games have loaded everything once, the run may keep only what the headless desktop's
    // record of the prompts it answered holds, plus what the allocator keeps in hand: 256 pages (1 MiB). A run that kept one game's sounds (about sixty one-second sounds, over
    // 2.5 MiB of samples) would pass that in a single game.
    if (figures.games > 2) {
        const int64_t allowed = (endRecords - warmRecords + page - 1) / page + 256;
        std::printf("soak: resident pages after game 2: %" PRId64 ", at the end: %" PRId64 ", records grew by %" PRId64
                    " bytes, allowed growth %" PRId64 " pages%s\n",
                    warmPages, endPages, endRecords - warmRecords, allowed,
                    underSanitizer ? " (not checked: the sanitizer keeps freed memory aside)" : "");
        if (!underSanitizer) {
            EXPECT_LE(endPages - warmPages, allowed) << "resident pages grew from " << warmPages << " to " << endPages;
        }
    }
    // The run went where it should: a run broken off by a failure above says so already.
    if (!HasFailure()) {
        EXPECT_GT(figures.deaths, 0);
        EXPECT_GT(figures.escapes, 0);
        EXPECT_GT(figures.storeVisits, 0);
    }
}

} // namespace
