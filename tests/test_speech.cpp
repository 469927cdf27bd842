// What speak does for the player: the label shows the line, it takes the focus back, the history keeps it.
#include "brix/speech.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"

#include <gtest/gtest.h>

namespace {

class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_use_headless();
        ASSERT_TRUE(window_init());
        openMainWindow(0, 480, 640, 400, 400, "Test");
        addSpeechLabel(0, 0, 30, 200, 20);
        focusGadget(0);
        speechHistory.clear();
    }
    void TearDown() override { window_shutdown(); }
};

TEST_F(SpeechTest, LinesGoToTheLabelAndTheHistoryInOrder)
{
    speak("first");
    speak("second");
    speak("second");
    speak("");
    speak("Rock & roll");
    EXPECT_EQ(gadgetText(0), "Rock & roll");
    EXPECT_EQ(speechHistory, (std::vector<std::string>{"first", "second", "second", "", "Rock & roll"}));
    speak("");
    EXPECT_EQ(gadgetText(0), "");
}

TEST_F(SpeechTest, SpeakingTakesTheFocusBackFromAMenu)
{
    addTextLabel(11, 0, 15, 200, 20, "Menu");
    addListBox(10, 0, 15, 200, 20);
    focusGadget(10);
    ASSERT_EQ(focusedGadget(), 10);
    speak("back in the game");
    EXPECT_EQ(focusedGadget(), 0);
}

} // namespace
