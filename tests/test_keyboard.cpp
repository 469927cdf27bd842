// The game's polled keyboard and the one-shot test built on it.
#include "key/key_once.h"
#include "key/scan_codes.h"
#include "runtime/internal/raw_keys.h"
#include "runtime/keyboard.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessMainWindow());
        shutdownKeyboard();
        ASSERT_NE(initKeyboard(), 0);
        createKeyLatchTable();
    }
    void TearDown() override
    {
        shutdownKeyboard();
        window_shutdown();
    }
    void key(int64_t scan, bool down)
    {
        for (int64_t hw = 8; hw < 256; ++hw)
            if (scanCodeOfHardwareKey(hw) == scan) {
                headless_post_raw_key(0, hw, down);
                return;
            }
        FAIL() << "no key for " << scan;
    }
    void pump()
    {
        while (headless_pending_messages() > 0)
            pollEvent();
    }
    int64_t read()
    {
        pump();
        return readKeyboard();
    }
};

TEST_F(KeyboardTest, HardwareKeysMapToScanCodes)
{
    struct { int64_t hw, scan; } cases[] = {{9, KEY_ESCAPE}, {65, KEY_SPACE}, {111, KEY_UP}, {113, KEY_LEFT},
                                            {114, KEY_RIGHT}, {112, KEY_PGUP}, {117, KEY_PGDN}, {50, KEY_LSHIFT},
                                            {62, KEY_RSHIFT}, {67, KEY_F1}, {38, KEY_A}, {10, KEY_1}};
    for (auto c : cases)
        EXPECT_EQ(scanCodeOfHardwareKey(c.hw), c.scan) << c.hw;
    EXPECT_EQ(scanCodeOfHardwareKey(0), 0);
}

// Keys that a menu had (forgotten when it closes) do not act in the game: a tap made meanwhile is not seen, and a key
// still held counts only once it has been released and pressed again. A key held from before is let go.
TEST_F(KeyboardTest, ForgottenKeysCountOnlyWhenPressedAnew)
{
    key(KEY_RIGHT, true);
    ASSERT_EQ(read(), 1);
    ASSERT_EQ(keyDown(KEY_RIGHT), 1);
    key(KEY_E, true);    // tapped in the menu
    key(KEY_E, false);
    key(KEY_UP, true);   // still held when the menu closes
    pump();
    keyboard_forget_keys();
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyDown(KEY_E), 0);
    EXPECT_EQ(keyDown(KEY_UP), 0);
    EXPECT_EQ(keyDown(KEY_RIGHT), 0);
    EXPECT_EQ(keyReleased(KEY_RIGHT), 1);
    key(KEY_UP, false);
    key(KEY_UP, true);
    key(KEY_RIGHT, false);
    key(KEY_RIGHT, true);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyDown(KEY_UP), 1);
    EXPECT_EQ(keyDown(KEY_RIGHT), 1);
    EXPECT_EQ(keyDown(KEY_E), 0);
}

// A tap whose press and release both come before the next read (the screen reader can hold keys up and pass
// them on together) is down at that read and released at the next: the player's press is never lost.
TEST_F(KeyboardTest, ATapBetweenTwoReadsIsSeen)
{
    ASSERT_EQ(read(), 1);
    key(KEY_C, true);
    key(KEY_C, false);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyDown(KEY_C), 1);
    EXPECT_EQ(keyPressedOnce(KEY_C), 1);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyDown(KEY_C), 0);
    EXPECT_EQ(keyReleased(KEY_C), 1);
    EXPECT_EQ(keyPressedOnce(KEY_C), 0);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyReleased(KEY_C), 0);
    key(KEY_C, true);   // and the next tap counts again
    key(KEY_C, false);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_C), 1);
}

TEST_F(KeyboardTest, DownIsALevelAndReleasedAnEdge)
{
    EXPECT_EQ(keyDown(KEY_M), 0);   // nothing before the first read
    key(KEY_M, true);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyboardState(), KEYBOARD_ACQUIRED);
    EXPECT_EQ(keyPressedOnce(KEY_M), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(read(), 1);
        EXPECT_EQ(keyDown(KEY_M), 1);
        EXPECT_EQ(keyPressedOnce(KEY_M), 0);
    }
    key(KEY_M, false);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyDown(KEY_M), 0);
    EXPECT_EQ(keyReleased(KEY_M), 1);
    EXPECT_EQ(keyPressedOnce(KEY_M), 0);   // clears the latch
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyReleased(KEY_M), 0);
    key(KEY_M, true);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_M), 1);
}

TEST_F(KeyboardTest, CodesOutsideTheTableAreNeitherDownNorReleased)
{
    // A key down and another just let go, so that a look outside the table would find something set.
    key(KEY_M, true);
    key(KEY_K, true);
    ASSERT_EQ(read(), 1);
    key(KEY_K, false);
    ASSERT_EQ(read(), 1);
    ASSERT_EQ(keyDown(KEY_M), 1);
    ASSERT_EQ(keyReleased(KEY_K), 1);
    for (int64_t code : {int64_t(256), int64_t(257), int64_t(-1), int64_t(1) << 40, INT64_MIN, INT64_MAX}) {
        EXPECT_EQ(keyDown(code), 0) << code;
        EXPECT_EQ(keyReleased(code), 0) << code;
    }
}

TEST_F(KeyboardTest, AReleaseNobodyAskedAboutKeepsTheLatch)
{
    key(KEY_H, true);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_H), 1);
    key(KEY_H, false);
    ASSERT_EQ(read(), 1);   // released, but nobody asks in this frame
    ASSERT_EQ(read(), 1);
    key(KEY_H, true);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_H), 0);   // the next press is not reported ...
    key(KEY_H, false);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_H), 0);
    key(KEY_H, true);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_H), 1);   // ... the one after it is
}

TEST_F(KeyboardTest, LosingTheForegroundFailsOneReadThenStartsClean)
{
    key(KEY_SPACE, true);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(renderAreaActive(), 1);
    headless_post_activation(0, false);
    pump();
    EXPECT_EQ(renderAreaActive(), 0);
    headless_post_activation(0, true);
    EXPECT_EQ(read(), 0);   // the device was lost
    EXPECT_EQ(keyboardState(), KEYBOARD_CREATED);
    EXPECT_EQ(keyDown(KEY_SPACE), 0);
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(keyDown(KEY_SPACE), 0);   // held since before: not seen until pressed again
    EXPECT_EQ(keyReleased(KEY_SPACE), 0);
}

// ---- Coming back to the foreground -------------------------------------------------------------------------

// The hardware key code of the key at a scan code's position.
int64_t hardwareKeyOf(int64_t scan)
{
    for (int64_t hw = 8; hw < 256; ++hw)
        if (scanCodeOfHardwareKey(hw) == scan)
            return hw;
    return 0;
}

// How the main window loses the foreground while a key is down, so that the key comes up elsewhere.
struct LeaveCase {
    const char *name;
    bool ownWindow;   // a window of the game's own takes the keyboard (the store's prompt after S), else another
                      // program (Alt+Tab)
};

class KeyboardComeBackTest : public KeyboardTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(KeyboardComeBackTest, AKeyDownWhenTheForegroundWasLostCountsAtItsNextPress)
{
    const LeaveCase &c = GetParam();
    key(KEY_S, true);
    ASSERT_EQ(read(), 1);
    ASSERT_EQ(keyPressedOnce(KEY_S), 1);
    if (c.ownWindow)
        openMainWindow(1, 0, 0, 100, 100, "Amount");
    headless_post_activation(0, false);
    headless_post_raw_key(c.ownWindow ? 1 : 0, hardwareKeyOf(KEY_S), false);   // S comes up over there
    pump();
    ASSERT_EQ(renderAreaActive(), 0);
    if (c.ownWindow)
        closeWindow(1);
    headless_post_activation(0, true);
    EXPECT_EQ(read(), 0);   // the device was lost
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_S), 0);
    key(KEY_S, true);
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_S), 1);   // the first press back in the window counts
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(keyPressedOnce(KEY_S), 0);   // once
}

INSTANTIATE_TEST_SUITE_P(Leave, KeyboardComeBackTest,
    ::testing::Values(LeaveCase{"another_program", false}, LeaveCase{"a_window_of_the_game", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
