// What speak does for the player: the label shows the line, it takes the focus back, the history keeps it.
#include "brix/speech.h"
#include "runtime/window.h"
#include "support/headless.h"

#include <gtest/gtest.h>

namespace {

class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessMainWindow());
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
