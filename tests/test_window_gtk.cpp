// The GTK desktop under a real (virtual) display: the window, its title and size, the close box, message boxes,
// the speech label and the list. Skipped when there is no display.
#include "runtime/clock.h"
#include "runtime/window.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

GtkWindow *findToplevel(const char *title)
{
    GList *all = gtk_window_list_toplevels();
    GtkWindow *found = nullptr;
    for (GList *l = all; l; l = l->next) {
        const char *t = gtk_window_get_title(GTK_WINDOW(l->data));
        if (t && std::string(t) == title)
            found = GTK_WINDOW(l->data);
    }
    g_list_free(all);
    return found;
}

void pumpFor(int64_t ms)
{
    int64_t until = clockMs() + ms;
    while (clockMs() < until)
        waitEvent(5);
}

class GtkWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!std::getenv("DISPLAY"))
            return;
        ASSERT_TRUE(window_init());
    }
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        clock_use_real();
        ASSERT_NE(openMainWindow(0, 480, 640, 400, 400, "Corvanta 1.1.1.488, 125"), 0);
        addSpeechLabel(0, 0, 30, 200, 20);
        focusGadget(0);
        pumpFor(50);
    }
    void TearDown() override
    {
        if (std::getenv("DISPLAY"))
            window_shutdown();
    }
};

TEST_F(GtkWindowTest, MainWindowHasItsTitleAndClientSizeAndIsFixed)
{
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(gtk_window_get_resizable(w));
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(w));
    GtkAllocation a;
    gtk_widget_get_allocation(child, &a);
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 400);
}

TEST_F(GtkWindowTest, CloseBoxBecomesACloseEventAndTheWindowStays)
{
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    gtk_window_close(w);   // as the window manager's close box does
    int64_t type = 0;
    for (int i = 0; i < 200 && type != EVENT_CLOSE_WINDOW; ++i)
        type = waitEvent(5);
    EXPECT_EQ(type, EVENT_CLOSE_WINDOW);
    EXPECT_EQ(eventId(), 0);
    EXPECT_NE(findToplevel("Corvanta 1.1.1.488, 125"), nullptr);
}

TEST_F(GtkWindowTest, SpeechLabelEndsWithTheLastLineAndIsAStatusNotification)
{
    setGadgetText(0, "one");
    setGadgetText(0, "two");
    setGadgetText(0, "two");
    EXPECT_EQ(gadgetText(0), "two");
    pumpFor(400);   // the lines of a burst reach the label one after the other
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    // Find the label inside the status bar container.
    GtkWidget *fixed = gtk_bin_get_child(GTK_BIN(w));
    GList *kids = gtk_container_get_children(GTK_CONTAINER(fixed));
    ASSERT_NE(kids, nullptr);
    GtkWidget *box = GTK_WIDGET(kids->data);
    g_list_free(kids);
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(box)), ATK_ROLE_STATUSBAR);
    // Its notifications take turns: exactly one is shown, and it holds the last line.
    GList *inner = gtk_container_get_children(GTK_CONTAINER(box));
    std::vector<std::string> shown;
    for (GList *l = inner; l; l = l->next) {
        GtkWidget *label = GTK_WIDGET(l->data);
        EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(label)), ATK_ROLE_NOTIFICATION);
        if (gtk_widget_get_visible(label))
            shown.push_back(gtk_label_get_text(GTK_LABEL(label)));
    }
    g_list_free(inner);
    EXPECT_EQ(shown, std::vector<std::string>{"two"});
}

struct BoxCase {
    const char *name;
    int64_t flags;
    int response;
    int64_t answer;
};

class GtkMessageBoxTest : public GtkWindowTest, public ::testing::WithParamInterface<BoxCase> {};

int pendingResponse = 0;
bool mainWindowSensitiveDuringBox = true;

gboolean answerBox(gpointer)
{
    GList *all = gtk_window_list_toplevels();
    for (GList *l = all; l; l = l->next) {
        if (GTK_IS_MESSAGE_DIALOG(l->data)) {
            GtkWindow *main = findToplevel("Corvanta 1.1.1.488, 125");
            mainWindowSensitiveDuringBox = main && gtk_widget_get_sensitive(GTK_WIDGET(main));
            gtk_dialog_response(GTK_DIALOG(l->data), pendingResponse);
            g_list_free(all);
            return G_SOURCE_REMOVE;
        }
    }
    g_list_free(all);
    return G_SOURCE_CONTINUE;
}

TEST_P(GtkMessageBoxTest, AnswersAsThePlayerChose)
{
    const BoxCase &c = GetParam();
    // A second window, in front: the main window is disabled while the box is up.
    ASSERT_NE(openMainWindow(1, 0, 0, 100, 100, "Second"), 0);
    pumpFor(100);
    pendingResponse = c.response;
    mainWindowSensitiveDuringBox = true;
    g_timeout_add(50, answerBox, nullptr);
    EXPECT_EQ(messageBox("Alert", "Question?", c.flags), c.answer);
    EXPECT_FALSE(mainWindowSensitiveDuringBox);
    GtkWindow *main = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(main)));
    closeWindow(1);
}

INSTANTIATE_TEST_SUITE_P(Flags, GtkMessageBoxTest,
    ::testing::Values(BoxCase{"ok", 0, GTK_RESPONSE_OK, 1}, BoxCase{"ok_error_icon", 0x10, GTK_RESPONSE_OK, 1},
                      BoxCase{"yes", 4, GTK_RESPONSE_YES, 6}, BoxCase{"no", 4, GTK_RESPONSE_NO, 7},
                      BoxCase{"yes_error_icon", 0x14, GTK_RESPONSE_YES, 6},
                      BoxCase{"closed_without_answer", 4, GTK_RESPONSE_DELETE_EVENT, 7}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GtkWindowTest, ListShowsItsLinesAndTakesTheLabelAsItsName)
{
    addTextLabel(11, 0, 15, 200, 20, "Main Menu");
    addListBox(10, 0, 15, 200, 20);
    focusGadget(10);
    addListItem(10, "start game");
    addListItem(10, "Exit");
    setListSelection(10, 1);
    pumpFor(50);
    EXPECT_EQ(listSelection(10), 1);
    EXPECT_EQ(focusedGadget(), 10);
    EXPECT_EQ(pollEvent() == EVENT_GADGET, false);   // selecting from the program is silent
    GtkWidget *focus = gtk_window_get_focus(findToplevel("Corvanta 1.1.1.488, 125"));
    ASSERT_TRUE(focus && GTK_IS_TREE_VIEW(focus));
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(focus)), "Main Menu");
    freeGadget(10);
    freeGadget(11);
}

} // namespace
