// The desktop layer's rules, on the headless desktop: the event queue and its pump, shortcuts, Tab, list keys,
// focus memory, message boxes and sleeping.
#include "runtime/clock.h"
#include "runtime/window.h"
#include "runtime/internal/window_backend.h"
#include "runtime/window_testing.h"
#include "support/headless.h"

#include <gtest/gtest.h>

namespace {

enum : int64_t { VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_UP = 0x26, VK_DOWN = 0x28 };

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_use_fake(1000);
        ASSERT_TRUE(openHeadlessMainWindow());
    }
    void TearDown() override
    {
        window_shutdown();
        clock_use_real();
    }
    // Turns the pump until a runtime event comes out; returns its type (0 when the messages ran out).
    int64_t nextEvent()
    {
        for (int i = 0; i < 100; ++i) {
            int64_t type = pollEvent();
            if (type == EVENT_GADGET || type == EVENT_MENU || type == EVENT_CLOSE_WINDOW)
                return type;
            if (type == 0 && headless_pending_messages() == 0)
                return 0;
        }
        return 0;
    }
    void makeList(int n)
    {
        addTextLabel(11, 0, 15, 200, 20, "Title");
        addListBox(10, 0, 15, 200, 20);
        for (int i = 0; i < n; ++i)
            addListItem(10, std::string(1, char('a' + i % 3)) + std::to_string(i));
        setListSelection(10, 0);
        focusGadget(10);
    }
};

TEST_F(WindowTest, EventQueuedDuringDispatchComesOutOfTheNextPumpCall)
{
    headless_post_close(0);
    EXPECT_EQ(pollEvent(), 1);   // the message itself: no event type
    EXPECT_EQ(lastEvent(), 0);
    EXPECT_EQ(pollEvent(), EVENT_CLOSE_WINDOW);
    EXPECT_EQ(lastEvent(), EVENT_CLOSE_WINDOW);
    EXPECT_EQ(eventId(), 0);
    EXPECT_EQ(pollEvent(), 0);
    EXPECT_EQ(lastEvent(), 0);   // reset by every pump call
}

TEST_F(WindowTest, AnEventEqualToTheNewestWaitingOneIsNotQueuedTwice)
{
    addShortcut(0, VK_RETURN, 5);
    // One message in which the window reports Return twice, a close, then Return again.
    headless_post(
        [](void *) {
            desktop_key(0, VK_RETURN, 0, 0);
            desktop_key(0, VK_RETURN, 0, 0);
            desktop_close_requested(0);
            desktop_key(0, VK_RETURN, 0, 0);
        },
        nullptr);
    std::vector<int64_t> types;
    for (int i = 0; i < 10; ++i)
        if (int64_t t = pollEvent(); t > 1)
            types.push_back(t);
    // The second Return was dropped (equal to the newest waiting); after the close, Return is new again.
    EXPECT_EQ(types, (std::vector<int64_t>{EVENT_MENU, EVENT_CLOSE_WINDOW, EVENT_MENU}));
}

TEST_F(WindowTest, ShortcutsAddReplaceAndRemove)
{
    addShortcut(0, VK_RETURN, 0);
    addShortcut(0, VK_ESCAPE | SHORTCUT_SHIFT, 7);
    headless_post_key(0, VK_RETURN);
    ASSERT_EQ(nextEvent(), EVENT_MENU);
    EXPECT_EQ(eventId(), 0);

    addShortcut(0, VK_RETURN, 3);   // same key: new command
    headless_post_key(0, VK_RETURN);
    ASSERT_EQ(nextEvent(), EVENT_MENU);
    EXPECT_EQ(eventId(), 3);

    headless_post_key(0, VK_ESCAPE);   // without Shift: no match
    EXPECT_EQ(nextEvent(), 0);
    headless_post_key(0, VK_ESCAPE, SHORTCUT_SHIFT);
    ASSERT_EQ(nextEvent(), EVENT_MENU);
    EXPECT_EQ(eventId(), 7);

    removeShortcut(0, VK_RETURN);
    headless_post_key(0, VK_RETURN);
    EXPECT_EQ(nextEvent(), 0);

    removeShortcut(0, -1);
    headless_post_key(0, VK_ESCAPE, SHORTCUT_SHIFT);
    EXPECT_EQ(nextEvent(), 0);
}

TEST_F(WindowTest, TabAndShiftTabMoveTheFocusAndNeverBecomeEvents)
{
    // Outside a menu the window has no Tab stop: nothing moves.
    headless_post_key(0, VK_TAB);
    headless_post_key(0, VK_TAB, SHORTCUT_SHIFT);
    EXPECT_EQ(nextEvent(), 0);
    EXPECT_EQ(focusedGadget(), 0);

    addListBox(20, 0, 0, 10, 10);
    addListBox(21, 0, 0, 10, 10);
    focusGadget(0);
    headless_post_key(0, VK_TAB);   // from a label, Tab stays put
    EXPECT_EQ(nextEvent(), 0);
    EXPECT_EQ(focusedGadget(), 0);
    headless_post_key(0, VK_TAB, SHORTCUT_SHIFT);   // ... and Shift+Tab goes to the last Tab stop
    EXPECT_EQ(nextEvent(), 0);
    EXPECT_EQ(focusedGadget(), 21);
    headless_post_key(0, VK_TAB);   // wraps
    EXPECT_EQ(nextEvent(), 0);
    EXPECT_EQ(focusedGadget(), 20);

    // Removing the Tab shortcut brings back its focus command; it is never an event.
    removeShortcut(0, VK_TAB);
    addShortcut(0, VK_TAB, 99);
    removeShortcut(0, VK_TAB);
    headless_post_key(0, VK_TAB);
    EXPECT_EQ(nextEvent(), 0);
    EXPECT_EQ(focusedGadget(), 21);
}

TEST_F(WindowTest, ChangesMadeByTheProgramRaiseNoEvent)
{
    makeList(5);
    setListSelection(10, 3);
    setGadgetText(0, "hello");
    addListItem(10, "more");
    EXPECT_EQ(nextEvent(), 0);
    EXPECT_EQ(listSelection(10), 3);
    EXPECT_EQ(gadgetText(0), "hello");
}

struct ListKeyCase {
    const char *name;
    int64_t start;
    int64_t key;
    char32_t character;
    int64_t expected;   // selection afterwards
    int64_t modifiers = 0;
};

class ListKeyTest : public WindowTest, public ::testing::WithParamInterface<ListKeyCase> {};

// 25 lines: a0 b1 c2 a3 b4 c5 ... (the letter cycles a, b, c)
TEST_P(ListKeyTest, MovesWithoutWrapping)
{
    const ListKeyCase &c = GetParam();
    makeList(25);
    setListSelection(10, c.start);
    headless_post_key(0, c.key, c.modifiers, c.character);
    int64_t type = nextEvent();
    EXPECT_EQ(listSelection(10), c.expected);
    // One gadget event for a change, none when nothing moved.
    EXPECT_EQ(type, c.expected != c.start ? int64_t(EVENT_GADGET) : 0);
    if (type == EVENT_GADGET) {
        EXPECT_EQ(eventId(), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ListKeyTest,
    ::testing::Values(ListKeyCase{"down", 0, VK_DOWN, 0, 1}, ListKeyCase{"up", 5, VK_UP, 0, 4},
                      ListKeyCase{"up_at_first", 0, VK_UP, 0, 0}, ListKeyCase{"down_at_last", 24, VK_DOWN, 0, 24},
                      ListKeyCase{"home", 7, VK_HOME, 0, 0}, ListKeyCase{"home_at_first", 0, VK_HOME, 0, 0},
                      ListKeyCase{"end", 7, VK_END, 0, 24}, ListKeyCase{"page_down", 3, VK_NEXT, 0, 13},
                      ListKeyCase{"page_down_near_end", 20, VK_NEXT, 0, 24},
                      ListKeyCase{"page_up_near_start", 4, VK_PRIOR, 0, 0},
                      ListKeyCase{"letter_next_match", 0, 'A', U'a', 3},
                      ListKeyCase{"letter_wraps_to_first_match", 24, 'A', U'a', 0},
                      ListKeyCase{"capital_letter", 0, 'C', U'C', 2},
                      ListKeyCase{"letter_without_match", 4, 'Z', U'z', 4},
                      // Ctrl moves the selection as the key alone does, and Ctrl+Space leaves it alone.
                      ListKeyCase{"ctrl_down", 5, VK_DOWN, 0, 6, SHORTCUT_CONTROL},
                      ListKeyCase{"ctrl_end", 5, VK_END, 0, 24, SHORTCUT_CONTROL},
                      ListKeyCase{"ctrl_up_at_first", 0, VK_UP, 0, 0, SHORTCUT_CONTROL},
                      ListKeyCase{"ctrl_space", 5, ' ', U' ', 5, SHORTCUT_CONTROL},
                      ListKeyCase{"ctrl_letter", 0, 'A', U'a', 0, SHORTCUT_CONTROL}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowTest, ListClickSelectsAndReportsEachTime)
{
    makeList(4);
    headless_post_list_click(10, 2);
    ASSERT_EQ(nextEvent(), EVENT_GADGET);
    EXPECT_EQ(listSelection(10), 2);
    headless_post_list_click(10, 2);   // a click on the selected line still counts
    EXPECT_EQ(nextEvent(), EVENT_GADGET);
}

TEST_F(WindowTest, ReactivationGivesTheFocusBack)
{
    makeList(3);
    EXPECT_EQ(focusedGadget(), 10);
    headless_post_activation(0, true);   // the first activation keeps the focus where the program put it
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(focusedGadget(), 10);
    headless_post_activation(0, false);
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_FALSE(windowActive(0));
    focusGadget(0);   // something else took it meanwhile
    headless_post_activation(0, true);
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_TRUE(windowActive(0));
    EXPECT_EQ(focusedGadget(), 10);
}

TEST_F(WindowTest, FreedGadgetsLeaveNoFocusBehind)
{
    makeList(2);
    freeGadget(10);
    freeGadget(11);
    EXPECT_FALSE(gadgetExists(10));
    EXPECT_EQ(focusedGadget(), -1);
    EXPECT_EQ(listSelection(10), -1);
    setListSelection(10, 0);   // numbers that name nothing are harmless
    focusGadget(10);
    EXPECT_EQ(focusedGadget(), -1);
}

static bool otherWindowEnabledDuringBox = true;

TEST_F(WindowTest, MessageBoxAnswersAndDisablesTheOtherWindows)
{
    ASSERT_NE(openMainWindow(1, 0, 0, 100, 100, "Second"), 0);   // opening activates it
    headless_set_message_box_hook([] { otherWindowEnabledDuringBox = headless_window_enabled(0); });
    headless_answer_message_boxes({MB_ANSWER_YES});
    EXPECT_EQ(messageBox("Alert", "Update?", MB_YES_NO), MB_ANSWER_YES);
    EXPECT_FALSE(otherWindowEnabledDuringBox);
    EXPECT_TRUE(headless_window_enabled(0));   // enabled again afterwards
    EXPECT_TRUE(headless_window_enabled(1));
    EXPECT_EQ(messageBox("Error", "x", MB_OK_ONLY | MB_ERROR_ICON), MB_ANSWER_OK);
    ASSERT_EQ(headless_message_boxes().size(), 2u);
    EXPECT_EQ(headless_message_boxes()[1].flags, 0x10);
    headless_set_message_box_hook(nullptr);

    // A close request on a disabled window is not an event.
    headless_set_message_box_hook([] {
        headless_post_close(0);
        pollEvent();
    });
    messageBox("Error", "x", 0);
    headless_set_message_box_hook(nullptr);
    EXPECT_EQ(nextEvent(), 0);
}

TEST_F(WindowTest, SleepingAndWaitingMoveTheFakeClock)
{
    int64_t start = clockMs();
    sleepMs(200);
    EXPECT_EQ(clockMs(), start + 200);
    EXPECT_EQ(waitEvent(1), 0);
    EXPECT_EQ(clockMs(), start + 201);
}

TEST(WindowTitleTest, OpeningTwiceUnderOneNumberFails)
{
    ASSERT_TRUE(openHeadlessMainWindow("Corvanta"));
    EXPECT_EQ(openMainWindow(0, 480, 640, 400, 400, "Again"), 0);
    EXPECT_EQ(headless_window_title(0), "Corvanta");
    window_shutdown();
}

} // namespace
