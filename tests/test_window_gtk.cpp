// The GTK desktop under a real (virtual) display: the window, its title and size, the close box, message boxes,
// the speech label and the list. Skipped when there is no display.
#include "runtime/clock.h"
#include "runtime/window.h"
#include "support/headless.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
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

GtkWindow *mainWindow()
{
    return findToplevel(gameWindowTitle.c_str());
}

// Pumps the desktop for a while; returns how many gadget events came out meanwhile.
int64_t pumpFor(int64_t ms)
{
    int64_t gadgetEvents = 0;
    int64_t until = clockMs() + ms;
    while (clockMs() < until)
        gadgetEvents += waitEvent(5) == EVENT_GADGET;
    return gadgetEvents;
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
        ASSERT_TRUE(openMainWindowWithSpeechLabel());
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
    GtkWindow *w = mainWindow();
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
    GtkWindow *w = mainWindow();
    ASSERT_NE(w, nullptr);
    gtk_window_close(w);   // as the window manager's close box does
    int64_t type = 0;
    for (int i = 0; i < 200 && type != EVENT_CLOSE_WINDOW; ++i)
        type = waitEvent(5);
    EXPECT_EQ(type, EVENT_CLOSE_WINDOW);
    EXPECT_EQ(eventId(), 0);
    EXPECT_NE(mainWindow(), nullptr);
}

TEST_F(GtkWindowTest, EventsThatArriveTogetherAreOneMessage)
{
    // Alt+F4 arrives as a focus change from the window manager's grab and then its close request. The game drops
    // the event of its first pump call in a frame and looks for a close in the second, so the close request that
    // came in the same burst must come out of the call after the one that took the burst.
    GtkWindow *w = mainWindow();
    ASSERT_NE(w, nullptr);
    GdkWindow *gw = gtk_widget_get_window(GTK_WIDGET(w));
    GdkEvent *focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gw));
    focus->focus_change.in = FALSE;
    GdkEvent *close = gdk_event_new(GDK_DELETE);
    close->any.window = GDK_WINDOW(g_object_ref(gw));
    gdk_event_put(focus);
    gdk_event_put(close);
    gdk_event_free(focus);
    gdk_event_free(close);
    EXPECT_NE(waitEvent(1), EVENT_CLOSE_WINDOW);
    EXPECT_EQ(pollEvent(), EVENT_CLOSE_WINDOW);
}

TEST_F(GtkWindowTest, SpeechLabelEndsWithTheLastLineAndIsAStatusNotification)
{
    setGadgetText(0, "one");
    setGadgetText(0, "two");
    setGadgetText(0, "two");
    EXPECT_EQ(gadgetText(0), "two");
    pumpFor(400);   // the lines of a burst reach the label one after the other
    GtkWindow *w = mainWindow();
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
            GtkWindow *main = mainWindow();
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
    GtkWindow *main = mainWindow();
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
    // Opening the menu and selecting from the program are silent: none of it comes out as a click.
    EXPECT_EQ(pumpFor(50), 0);
    EXPECT_EQ(listSelection(10), 1);
    EXPECT_EQ(focusedGadget(), 10);
    GtkWidget *focus = gtk_window_get_focus(mainWindow());
    ASSERT_TRUE(focus && GTK_IS_TREE_VIEW(focus));
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(focus)), "Main Menu");
    freeGadget(10);
    freeGadget(11);
}

// What the toolkit's list shows: the line with its cursor and the selected line (-1: none).
std::pair<int, int> cursorAndSelection(GtkTreeView *view)
{
    int cursor = -1, selected = -1;
    GtkTreePath *path = nullptr;
    gtk_tree_view_get_cursor(view, &path, nullptr);
    if (path) {
        cursor = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
    }
    GtkTreeModel *model = nullptr;
    GtkTreeIter iter;
    if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view), &model, &iter)) {
        GtkTreePath *p = gtk_tree_model_get_path(model, &iter);
        selected = gtk_tree_path_get_indices(p)[0];
        gtk_tree_path_free(p);
    }
    return {cursor, selected};
}

// A press of the left mouse button on a line, as the X server delivers it, at a time in ms. Two clicks less than
// the double-click time apart make a double-click.
void clickLine(GtkTreeView *view, int line, guint32 time)
{
    GtkTreePath *path = gtk_tree_path_new_from_indices(line, -1);
    GdkRectangle r;
    gtk_tree_view_get_cell_area(view, path, nullptr, &r);
    gtk_tree_path_free(path);
    GdkEvent *ev = gdk_event_new(GDK_BUTTON_PRESS);
    ev->button.window = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(view)));
    ev->button.x = r.x + 5;
    ev->button.y = r.y + r.height / 2.0;
    ev->button.button = GDK_BUTTON_PRIMARY;
    ev->button.time = time;
    gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(view), ev);
    ev->type = GDK_BUTTON_RELEASE;
    gtk_widget_event(GTK_WIDGET(view), ev);
    gdk_event_free(ev);
}

// A key pressed on the window, as the X server delivers it.
void pressKey(GtkWindow *w, guint keyval, GdkModifierType state)
{
    GdkEvent *ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(w))));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
        n > 0)
        ev->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(w), ev);
    gdk_event_free(ev);
}

int64_t gadgetEventsWaiting()
{
    int64_t n = 0;
    for (int64_t type = pollEvent(); type != 0; type = pollEvent())
        n += type == EVENT_GADGET;
    return n;
}

TEST_F(GtkWindowTest, ListReportsEveryClickAndKeepsOneSelectionUnderCtrl)
{
    addListBox(10, 0, 15, 200, 120);
    focusGadget(10);
    for (const char *line : {"start game", "statistics", "Exit"})
        addListItem(10, line);
    setListSelection(10, 0);
    pumpFor(50);
    GtkWindow *w = mainWindow();
    ASSERT_TRUE(w && GTK_IS_TREE_VIEW(gtk_window_get_focus(w)));
    GtkTreeView *view = GTK_TREE_VIEW(gtk_window_get_focus(w));
    gadgetEventsWaiting();

    clickLine(view, 1, 10000);
    EXPECT_EQ(gadgetEventsWaiting(), 1);   // a click that moves the selection: one event, not two
    EXPECT_EQ(listSelection(10), 1);
    EXPECT_EQ(cursorAndSelection(view), std::make_pair(1, 1));
    // The toolkit tells a double-click by the time between the clicks on its own clock.
    gint doubleClickMs = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleClickMs, nullptr);
    pumpFor(doubleClickMs + 100);
    clickLine(view, 1, 20000);
    EXPECT_EQ(gadgetEventsWaiting(), 1);   // the line already selected: the click still counts
    pumpFor(doubleClickMs + 100);
    clickLine(view, 0, 30000);
    int64_t events = gadgetEventsWaiting();
    clickLine(view, 0, 30100);
    events += gadgetEventsWaiting();
    EXPECT_EQ(events, 2);   // a double-click: each of its clicks counts once
    EXPECT_EQ(listSelection(10), 0);
    clickLine(view, 1, 40000);
    gadgetEventsWaiting();

    pressKey(w, GDK_KEY_Down, GDK_CONTROL_MASK);
    EXPECT_EQ(gadgetEventsWaiting(), 1);
    EXPECT_EQ(listSelection(10), 2);
    EXPECT_EQ(cursorAndSelection(view), std::make_pair(2, 2));   // the cursor did not wander off on its own
    pressKey(w, GDK_KEY_space, GDK_CONTROL_MASK);
    EXPECT_EQ(gadgetEventsWaiting(), 0);
    EXPECT_EQ(cursorAndSelection(view), std::make_pair(2, 2));   // still selected
    freeGadget(10);
}

// Waiting keeps the desktop served: the screen reader's questions (here a timer of the main loop stands for one)
// are answered during a wait, not after it, while the window system's messages wait for the next fetch, so that
// a close request that comes during a wait is the event of the frame's fetch and not lost.
bool waiting = false;
bool answeredDuringTheWait = false;

TEST_F(GtkWindowTest, AWaitAnswersTheScreenReaderAtOnce)
{
    answeredDuringTheWait = false;
    g_timeout_add(1, [](gpointer) -> gboolean {
        answeredDuringTheWait = waiting;
        return G_SOURCE_REMOVE;
    }, nullptr);
    waiting = true;
    sleepMs(200);
    waiting = false;
    EXPECT_TRUE(answeredDuringTheWait);
}

TEST_F(GtkWindowTest, ACloseRequestDuringAWaitComesOutOfTheFetchAfterTheWait)
{
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    while (pollEvent() != 0) {
    }
    g_timeout_add(1, [](gpointer window) -> gboolean {
        GdkEvent *ev = gdk_event_new(GDK_DELETE);
        ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
        gdk_display_put_event(gdk_display_get_default(), ev);
        gdk_event_free(ev);
        return G_SOURCE_REMOVE;
    }, w);
    sleepMs(200);
    // As a frame of the game does: the wait's event is dropped, the fetch after it must be the close request.
    waitEvent(1);
    EXPECT_EQ(pollEvent(), EVENT_CLOSE_WINDOW);
}

} // namespace
