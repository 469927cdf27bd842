// The text window and the amount prompt on the headless desktop: how each is dismissed and what it returns, that
// nothing of them stays behind, and that the game's window has the foreground again afterwards.
#include "progtools/input_prompt.h"
#include "progtools/text_window.h"
#include "runtime/clock.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_use_fake(1000);
        ASSERT_TRUE(openHeadlessMainWindow());
    }
    void TearDown() override
    {
        headless_set_message_box_hook(nullptr);
        window_shutdown();
        clock_use_real();
    }
};

// ---- the text window -------------------------------------------------------------------------------------------

const std::string reportText = "You have died!\nYou were on level 3\n\nThanks For playing!";

// What the window showed, looked at from inside its loop.
struct WindowLook {
    bool open = false;
    std::string title, label, text, button;
    int64_t current = -1, focus = -1;
    bool mainWindowActive = true;
};
WindowLook look;

void lookAtTextWindow(void *)
{
    look.open = gadgetExists(TEXT_WINDOW_AREA);
    look.title = headless_window_title(TEXT_WINDOW);
    look.label = gadgetText(TEXT_WINDOW_LABEL);
    look.text = gadgetText(TEXT_WINDOW_AREA);
    look.button = gadgetText(TEXT_WINDOW_BUTTON);
    look.current = currentWindow();
    look.focus = focusedGadget();
    look.mainWindowActive = windowActive(0);
}

void focusTheLabel(void *)
{
    focusGadget(TEXT_WINDOW_LABEL);
}

struct DismissCase {
    const char *name;
    std::function<void()> player;   // what the player does once the window is up
    std::string result;
};

void PrintTo(const DismissCase &c, std::ostream *os)
{
    *os << c.name;
}

class TextWindowTest : public DesktopTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(TextWindowTest, DismissedAsThePlayerChose)
{
    look = {};
    headless_post(lookAtTextWindow, nullptr);
    GetParam().player();
    EXPECT_EQ(textWindow("Corvanta Stats", "Text Area", reportText, "Dismiss"), GetParam().result);

    // While it was up: its own window, maximized elsewhere, in front, the text with the focus.
    EXPECT_TRUE(look.open);
    EXPECT_EQ(look.title, "Corvanta Stats");
    EXPECT_EQ(look.label, "Text Area");
    EXPECT_EQ(look.text, reportText);
    EXPECT_EQ(look.button, "Dismiss");
    EXPECT_EQ(look.current, TEXT_WINDOW);
    EXPECT_EQ(look.focus, TEXT_WINDOW_AREA);
    EXPECT_FALSE(look.mainWindowActive);
    // Afterwards: nothing of it is left, and the game's window is in front again.
    EXPECT_EQ(headless_window_title(TEXT_WINDOW), "");
    for (int64_t gadget : {TEXT_WINDOW_LABEL, TEXT_WINDOW_AREA, TEXT_WINDOW_BUTTON})
        EXPECT_FALSE(gadgetExists(gadget)) << gadget;
    EXPECT_TRUE(windowActive(0));
    EXPECT_EQ(headless_pending_messages(), 0) << "the window took the keys after the one that dismissed it";
    // Return and Escape mean nothing on the window once it is gone.
    headless_post_key(TEXT_WINDOW, VK_RETURN);
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(pollEvent(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, TextWindowTest, ::testing::Values(
    DismissCase{"return_on_the_text", [] { headless_post_key(TEXT_WINDOW, VK_RETURN); }, reportText},
    DismissCase{"escape_on_the_text", [] { headless_post_key(TEXT_WINDOW, VK_ESCAPE); }, reportText},
    DismissCase{"return_on_the_button",
                [] {
                    headless_post_key(TEXT_WINDOW, VK_TAB);
                    headless_post_key(TEXT_WINDOW, VK_RETURN);
                },
                reportText},
    DismissCase{"escape_on_the_button_after_shift_tab",
                [] {
                    headless_post_key(TEXT_WINDOW, VK_TAB, SHORTCUT_SHIFT);
                    headless_post_key(TEXT_WINDOW, VK_ESCAPE);
                },
                reportText},
    DismissCase{"the_button_pressed", [] { headless_post_button_press(TEXT_WINDOW_BUTTON); }, reportText},
    DismissCase{"close_request_on_it", [] { headless_post_close(TEXT_WINDOW); }, ""},
    DismissCase{"close_request_on_the_game_window", [] { headless_post_close(0); }, ""},
    // Return and Escape act only on the text or the button: with the focus elsewhere they do nothing, and only
    // the close request that follows ends the window.
    DismissCase{"return_and_escape_elsewhere_do_nothing",
                [] {
                    headless_post(focusTheLabel, nullptr);
                    headless_post_key(TEXT_WINDOW, VK_RETURN);
                    headless_post_key(TEXT_WINDOW, VK_ESCAPE);
                    headless_post_close(TEXT_WINDOW);
                },
                ""},
    // Keys on the game's window are not the text window's.
    DismissCase{"return_on_the_game_window_does_nothing",
                [] {
                    headless_post_key(0, VK_RETURN);
                    headless_post_close(TEXT_WINDOW);
                },
                ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DesktopTest, TextWindowThatCannotOpenReturnsNothing)
{
    ASSERT_NE(openWindow(TEXT_WINDOW, "Something else", false), 0);   // the number is taken
    useWindow(0);
    EXPECT_EQ(textWindow("Corvanta Stats", "Text Area", reportText, "Dismiss"), "");
    EXPECT_EQ(headless_window_title(TEXT_WINDOW), "Something else");
    EXPECT_FALSE(gadgetExists(TEXT_WINDOW_AREA));
}

// ---- the window's controls ------------------------------------------------------------------------------------

TEST_F(DesktopTest, TextAreaAndButtonAreTabStopsAndTheButtonRaisesItsEvent)
{
    ASSERT_NE(openWindow(5, "Five", true), 0);
    EXPECT_EQ(currentWindow(), 5);
    addTextLabel(51, 0, 0, 10, 10, "name");
    addTextArea(52, 0, 0, 10, 10, true);
    addButton(53, 0, 0, 10, 10, "OK", true);
    focusGadget(52);
    headless_post_key(5, VK_TAB);
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(focusedGadget(), 53);
    headless_post_key(5, VK_TAB);   // wraps, past the label
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(focusedGadget(), 52);
    headless_post_button_press(53);
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(pollEvent(), EVENT_GADGET);
    EXPECT_EQ(eventId(), 53);
    EXPECT_EQ(eventWindow(), 5);
    headless_post_button_press(52);   // not a button
    EXPECT_EQ(pollEvent(), 1);
    EXPECT_EQ(pollEvent(), 0);
    setGadgetText(52, "two\nlines");
    EXPECT_EQ(gadgetText(52), "two\nlines");
    closeWindow(5);
    EXPECT_FALSE(gadgetExists(51));
    EXPECT_FALSE(gadgetExists(53));
    EXPECT_TRUE(windowActive(0));
}

// ---- the amount prompt ----------------------------------------------------------------------------------------

struct PromptCase {
    const char *name;
    PromptAnswer keys;
    std::string result;
};

void PrintTo(const PromptCase &c, std::ostream *os)
{
    *os << c.name;
}

class PromptTest : public DesktopTest, public ::testing::WithParamInterface<PromptCase> {};

bool gameWindowEnabledDuringPrompt = true;
bool secondWindowEnabledDuringPrompt = true;

TEST_P(PromptTest, AnswersWithTheFieldOrNothing)
{
    // A second window of ours, behind: it is disabled while the prompt is up; the game's window owns the prompt.
    ASSERT_NE(openWindow(1, "Second", false), 0);
    headless_post_activation(0, true);
    ASSERT_EQ(pollEvent(), 1);
    ASSERT_TRUE(windowActive(0));
    headless_set_message_box_hook([] {
        gameWindowEnabledDuringPrompt = headless_window_enabled(0);
        secondWindowEnabledDuringPrompt = headless_window_enabled(1);
    });
    headless_answer_prompts({GetParam().keys});
    EXPECT_EQ(inputPrompt("Amount", "How much?", "7"), GetParam().result);
    ASSERT_EQ(headless_prompts().size(), 1u);
    EXPECT_EQ(headless_prompts()[0].title, "Amount");
    EXPECT_EQ(headless_prompts()[0].message, "How much?");
    EXPECT_EQ(headless_prompts()[0].defaultText, "7");
    EXPECT_TRUE(gameWindowEnabledDuringPrompt);
    EXPECT_FALSE(secondWindowEnabledDuringPrompt);
    EXPECT_TRUE(headless_window_enabled(1));
    EXPECT_TRUE(windowActive(0));
    EXPECT_EQ(currentWindow(), 1) << "the prompt does not change the window controls go into";
}

// The headless desktop keeps no caret: what is typed goes onto the end of its field. So these cases check what the
// prompt answers (the offer, the field as it was edited, or nothing), not where the caret stands; the caret after
// the offer with nothing selected is the GTK prompt's, checked under a display by GtkPromptTest in
// test_window_gtk.cpp.
INSTANTIATE_TEST_SUITE_P(Keys, PromptTest, ::testing::Values(
    PromptCase{"return_at_once_takes_the_offer", {"", PromptEnd::Ok}, "7"},
    PromptCase{"a_digit_typed_makes_the_edited_field_the_answer", {"2", PromptEnd::Ok}, "72"},
    PromptCase{"offer_deleted_then_typed", {"\b12", PromptEnd::Ok}, "12"},
    PromptCase{"field_emptied", {"\b", PromptEnd::Ok}, ""},
    PromptCase{"escape_or_close_box", {"", PromptEnd::Cancel}, ""},
    PromptCase{"typed_then_cancelled", {"\b5", PromptEnd::Cancel}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
