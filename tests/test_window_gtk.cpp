// The GTK desktop under a real (virtual) display: the window, its title and size, the close box, message boxes,
// the speech label and the list. Skipped when there is no display.
#include "runtime/clock.h"
#include "runtime/internal/board_picture_cairo.h"
#include "runtime/window.h"
#include "support/headless.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
// After GoogleTest: X11 defines macros (None, Bool) that GoogleTest uses as names.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <deque>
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
    // Alt+F4 arrives as a focus change from the window manager's grab and then its close request: the burst is
    // one message, so the close request comes out of the call after the one that took the burst.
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

// A key event on the window, as the X server delivers it.
GdkEvent *keyEvent(GtkWindow *w, GdkEventType type, guint keyval)
{
    GdkEvent *ev = gdk_event_new(type);
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(w))));
    ev->key.keyval = keyval;
    ev->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
        n > 0)
        ev->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    return ev;
}

void pressKey(GtkWindow *w, guint keyval, GdkModifierType state)
{
    GdkEvent *ev = keyEvent(w, GDK_KEY_PRESS, keyval);
    ev->key.state = state;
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

// The screen reader hears a menu as a list with its number of items, not as a table of one column: the list's role
// is a list, and each line is a list item named by its text.
TEST_F(GtkWindowTest, AListIsAListOfItemsToTheScreenReader)
{
    addListBox(10, 0, 15, 200, 120);
    const std::vector<std::string> lines = {"start game", "statistics", "runs", "Exit"};
    for (const std::string &line : lines)
        addListItem(10, line);
    focusGadget(10);
    pumpFor(50);
    GtkWindow *w = mainWindow();
    ASSERT_TRUE(w && GTK_IS_TREE_VIEW(gtk_window_get_focus(w)));
    AtkObject *list = gtk_widget_get_accessible(gtk_window_get_focus(w));
    EXPECT_EQ(atk_object_get_role(list), ATK_ROLE_LIST);
    std::vector<std::string> items;
    int cells = 0;
    for (gint i = 0; i < atk_object_get_n_accessible_children(list); ++i) {
        AtkObject *child = atk_object_ref_accessible_child(list, i);
        ASSERT_TRUE(child);
        if (atk_object_get_role(child) == ATK_ROLE_LIST_ITEM)
            items.push_back(atk_object_get_name(child) ? atk_object_get_name(child) : "");
        cells += atk_object_get_role(child) == ATK_ROLE_TABLE_CELL;
        g_object_unref(child);
    }
    EXPECT_EQ(items, lines);
    EXPECT_EQ(cells, 0);
    freeGadget(10);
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

// Return on a menu and a letter right after it, passed on together (as a screen reader may, or during a wait):
// the menu sees the Return with the line that was selected when it was pressed, and the letter moves the
// selection only afterwards.
TEST_F(GtkWindowTest, AShortcutIsTakenBeforeTheKeysThatCameWithIt)
{
    addListBox(10, 0, 15, 200, 120);
    focusGadget(10);
    for (const char *line : {"start game", "statistics", "credits", "Exit"})
        addListItem(10, line);
    setListSelection(10, 0);
    addShortcut(0, VK_RETURN, 0);
    pumpFor(50);
    while (pollEvent() != 0) {
    }
    g_timeout_add(1, [](gpointer window) -> gboolean {
        GtkWindow *w = GTK_WINDOW(window);
        for (auto [type, keyval] : {std::pair{GDK_KEY_PRESS, GDK_KEY_Return}, {GDK_KEY_RELEASE, GDK_KEY_Return},
                                    {GDK_KEY_PRESS, GDK_KEY_c}, {GDK_KEY_RELEASE, GDK_KEY_c}}) {
            GdkEvent *ev = keyEvent(w, type, guint(keyval));
            gdk_display_put_event(gdk_display_get_default(), ev);
            gdk_event_free(ev);
        }
        return G_SOURCE_REMOVE;
    }, mainWindow());
    sleepMs(100);   // all four keys arrive during the wait

    std::vector<std::pair<int64_t, int64_t>> seen;   // each event with the selection when it was taken
    for (int i = 0; i < 50 && seen.size() < 2; ++i) {
        int64_t type = pollEvent();
        if (type == EVENT_MENU || type == EVENT_GADGET)
            seen.push_back({type, listSelection(10)});
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(int64_t(EVENT_MENU), int64_t(0))) << "Return must see the line it was pressed on";
    EXPECT_EQ(seen[1], std::make_pair(int64_t(EVENT_GADGET), int64_t(2)));
    removeShortcut(0, VK_RETURN);
}

// The game's area as it is on the screen: the pixels of the window, read back from the display, sorted by the
// pieces' colours: how many pixels of each, and their middle (x + 0.5, y + 0.5 on average).
struct PiecePixels {
    int count = 0;
    double x = 0, y = 0;
};
struct ScreenPatch {
    PiecePixels player, enemy, item, copter;
};

ScreenPatch renderAreaOnScreen(GtkWidget *area)
{
    ScreenPatch patch;
    GtkAllocation a;
    gtk_widget_get_allocation(area, &a);
    const bool own = gtk_widget_get_has_window(area);   // else it draws into its parent's window, at a.x, a.y
    GdkPixbuf *shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(area), own ? 0 : a.x, own ? 0 : a.y, a.width,
                                                 a.height);
    if (!shot)
        return patch;
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const guchar *px = gdk_pixbuf_get_pixels(shot);
    const std::pair<uint32_t, PiecePixels *> pieces[] = {{PICTURE_PLAYER, &patch.player},
        {PICTURE_ENEMY, &patch.enemy}, {PICTURE_ITEM, &patch.item}, {PICTURE_COPTER, &patch.copter}};
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
            const guchar *p = px + y * stride + x * channels;
            const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            for (auto [colour, piece] : pieces)
                if (rgb == colour) {
                    ++piece->count;
                    piece->x += x + 0.5;
                    piece->y += y + 0.5;
                }
        }
    for (auto [colour, piece] : pieces)
        if (piece->count > 0) {
            piece->x /= piece->count;
            piece->y /= piece->count;
        }
    g_object_unref(shot);
    return patch;
}

GtkWidget *renderAreaWidget()
{
    GtkWidget *found = nullptr;
    GList *kids = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(mainWindow()))));
    for (GList *k = kids; k; k = k->next)
        if (GTK_IS_DRAWING_AREA(k->data))
            found = GTK_WIDGET(k->data);
    g_list_free(kids);
    return found;
}

// The picture the game hands over reaches the screen while the desktop is pumped as in a game's frames, and the area
// stays what the screen reader passes over in silence: a redundant object with no name and no text.
TEST_F(GtkWindowTest, TheRenderAreaShowsTheBoardAndStaysSilent)
{
    ASSERT_TRUE(openRenderArea(0, 0, 0, 160, 160));
    GtkWidget *area = renderAreaWidget();
    ASSERT_NE(area, nullptr);
    AtkObject *accessible = gtk_widget_get_accessible(area);
    clearRenderArea(0xFF000000);
    BoardPicture picture;
    picture.squares = 41;
    picture.player = 10;
    picture.enemyShown = true;
    picture.enemy = 30;
    showBoardPicture(picture);
    ScreenPatch seen;
    for (int i = 0; i < 100 && (seen.player.count == 0 || seen.enemy.count == 0); ++i) {
        pumpFor(10);
        seen = renderAreaOnScreen(area);
    }
    EXPECT_GT(seen.player.count, 50);
    EXPECT_GT(seen.enemy.count, 50);
    picture.enemyShown = false;   // the enemy dies
    showBoardPicture(picture);
    for (int i = 0; i < 100 && seen.enemy.count > 0; ++i) {
        pumpFor(10);
        seen = renderAreaOnScreen(area);
    }
    EXPECT_EQ(seen.enemy.count, 0);
    EXPECT_GT(seen.player.count, 50);
    showBoardPicture(BoardPicture{});   // back in the menus
    for (int i = 0; i < 100 && seen.player.count > 0; ++i) {
        pumpFor(10);
        seen = renderAreaOnScreen(area);
    }
    EXPECT_EQ(seen.player.count, 0);

    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_REDUNDANT_OBJECT);
    const char *name = atk_object_get_name(accessible);
    EXPECT_TRUE(name == nullptr || *name == '\0') << name;
    const char *description = atk_object_get_description(accessible);
    EXPECT_TRUE(description == nullptr || *description == '\0') << description;
    EXPECT_FALSE(ATK_IS_TEXT(accessible));
    focusGadget(0);   // labels speak while the focus rests on the area
    EXPECT_TRUE(gtk_widget_has_focus(area));
}

// A changed picture goes onto the screen as the game hands it over, without a turn of the main loop: GTK's paint
// cycle, which would wait for the next turn, costs the game's thread ten times the drawing. The window system's own
// requests to paint (the window shown) are still answered with the picture. Every piece is read back in its own
// colour on its own square and in its own rows, or not at all while it is away.
TEST_F(GtkWindowTest, AChangedPictureIsOnTheScreenAtOnce)
{
    ASSERT_TRUE(openRenderArea(0, 0, 0, PICTURE_SIZE, PICTURE_SIZE));   // one screen pixel to a picture pixel
    GtkWidget *area = renderAreaWidget();
    ASSERT_NE(area, nullptr);
    BoardPicture picture;
    picture.squares = 20;
    picture.player = 3;
    showBoardPicture(picture);
    ScreenPatch seen;
    for (int i = 0; i < 100 && seen.player.count == 0; ++i) {
        pumpFor(10);
        seen = renderAreaOnScreen(area);
    }
    ASSERT_GT(seen.player.count, 50);
    constexpr float AWAY = -1;   // not on the board (dead, taken, grounded)
    struct Step {
        float player, enemy, item, copter;
    };
    const Step steps[] = {
        {5, 12, 8, 15},           // every piece on a square of its own
        {19, 2, 17, 0},           // every piece somewhere else
        {10, AWAY, 4, 11},        // the enemy dies
        {0, 7, AWAY, AWAY},       // the item is taken, the copter lands, a new enemy comes
        {16, AWAY, AWAY, AWAY},   // the player alone
    };
    for (const Step &step : steps) {
        picture.player = step.player;
        picture.enemyShown = step.enemy != AWAY;
        picture.enemy = picture.enemyShown ? step.enemy : 14;   // the positions held while away are never drawn
        picture.itemShown = step.item != AWAY;
        picture.item = picture.itemShown ? step.item : 14;
        picture.copterShown = step.copter != AWAY;
        picture.copter = picture.copterShown ? step.copter : 14;
        showBoardPicture(picture);
        seen = renderAreaOnScreen(area);   // no pumping in between
        struct Expected {
            const char *who;
            const PiecePixels &pixels;
            float square;
            int top, bottom;   // the rows its middle is within
        };
        const Expected pieces[] = {
            {"player", seen.player, step.player, 0, PICTURE_ROW_TOP},
            {"enemy", seen.enemy, step.enemy, PICTURE_ROW_BOTTOM + 1, PICTURE_SIZE},
            {"item", seen.item, step.item, PICTURE_ROW_TOP, PICTURE_ROW_BOTTOM + 1},
            {"copter", seen.copter, step.copter, 0, PICTURE_ROW_TOP},
        };
        for (const Expected &e : pieces) {
            SCOPED_TRACE(::testing::Message() << e.who << " at " << e.square << ", player at " << step.player);
            if (e.square == AWAY) {
                EXPECT_EQ(e.pixels.count, 0) << "on the screen while away";
                continue;
            }
            if (e.pixels.count <= 20) {
                ADD_FAILURE() << "not on the screen (" << e.pixels.count << " pixels of its colour)";
                continue;
            }
            const SquareColumns columns = pictureSquareColumns(picture.squares, int64_t(e.square));
            EXPECT_GT(e.pixels.x, columns.left);
            EXPECT_LT(e.pixels.x, columns.right + 1);
            EXPECT_NEAR(e.pixels.x, (columns.left + columns.right + 1) / 2.0, 2) << "off the square's middle";
            EXPECT_GT(e.pixels.y, e.top);
            EXPECT_LT(e.pixels.y, e.bottom);
        }
        if (picture.copterShown) {
            EXPECT_LT(seen.copter.y, seen.player.y) << "the copter flies above the player";
        }
    }
}

// Waiting keeps the desktop served: the screen reader's questions (here a timer of the main loop stands for one)
// are answered during a wait, not after it, while the window system's messages wait for the next fetch, so that
// a close request that comes during a wait is the event of the frame's fetch and not lost.
bool waiting = false;
bool answeredDuringTheWait = false;

// The screen reader's question, as a timer of the main loop that comes in ms.
static void answerAQuestionIn(guint ms)
{
    answeredDuringTheWait = false;
    g_timeout_add(ms, [](gpointer) -> gboolean {
        answeredDuringTheWait = waiting;
        return G_SOURCE_REMOVE;
    }, nullptr);
}

TEST_F(GtkWindowTest, AWaitAnswersTheScreenReaderAtOnce)
{
    answerAQuestionIn(1);
    waiting = true;
    sleepMs(200);
    waiting = false;
    EXPECT_TRUE(answeredDuringTheWait);
}

// The player's close request, as the window system hands it over a moment from now.
static void postDeleteSoon(GtkWindow *w)
{
    g_timeout_add(1, [](gpointer window) -> gboolean {
        GdkEvent *ev = gdk_event_new(GDK_DELETE);
        ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
        gdk_display_put_event(gdk_display_get_default(), ev);
        gdk_event_free(ev);
        return G_SOURCE_REMOVE;
    }, w);
}

TEST_F(GtkWindowTest, ACloseRequestDuringAWaitComesOutOfTheFetchAfterTheWait)
{
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    while (pollEvent() != 0) {
    }
    postDeleteSoon(w);
    sleepMs(200);
    // The wait takes the burst (its own event is the focus change), the fetch after it the close request.
    waitEvent(1);
    EXPECT_EQ(pollEvent(), EVENT_CLOSE_WINDOW);
}

// The game's frame sleeps and then waits briefly for a message; the two are waited as one. What comes answers as
// behind a sleep and a wait: the screen reader's question at once (the sleep goes on), a close request at the
// sleep's end (the wait takes its message, the fetch after it the event), and a question in the wait ends the wait.
TEST_F(GtkWindowTest, ASleepWithAWaitBehindItAnswersAsTheTwoWould)
{
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    while (pollEvent() != 0) {
    }
    waiting = true;
    {
        SCOPED_TRACE("a close request in the sleep");
        postDeleteSoon(w);
        const gint64 start = g_get_monotonic_time();
        EXPECT_EQ(sleepThenWaitEvent(50, 1), 1);
        EXPECT_GE(g_get_monotonic_time() - start, 50000) << "the sleep was cut short";
        EXPECT_EQ(pollEvent(), EVENT_CLOSE_WINDOW);
    }
    {
        SCOPED_TRACE("a question in the sleep");
        answerAQuestionIn(1);
        const gint64 start = g_get_monotonic_time();
        EXPECT_EQ(sleepThenWaitEvent(50, 20), 0);
        EXPECT_TRUE(answeredDuringTheWait);
        EXPECT_GE(g_get_monotonic_time() - start, 70000) << "the sleep or the wait was cut short";
    }
    {
        SCOPED_TRACE("a question in the wait");
        answerAQuestionIn(100);
        EXPECT_EQ(sleepThenWaitEvent(50, 2000), 1);
        EXPECT_TRUE(answeredDuringTheWait);
    }
    waiting = false;
}

// With nothing coming, the sleep runs on into the wait: one wake-up, at the wait's end, not one at each end.
std::vector<gint> pollTimeouts;

TEST_F(GtkWindowTest, ASleepWithAWaitBehindItWakesOnceWhenNothingComes)
{
    GMainContext *ctx = g_main_context_default();
    GPollFunc realPoll = g_main_context_get_poll_func(ctx);
    static GPollFunc passOn;
    passOn = realPoll;
    g_main_context_set_poll_func(ctx, [](GPollFD *fds, guint n, gint timeout) -> gint {
        pollTimeouts.push_back(timeout);
        return passOn(fds, n, timeout);
    });
    while (pollEvent() != 0) {
    }
    // A stray message of the window system may wake a try; one undisturbed try shows it.
    bool once = false;
    for (int attempt = 0; attempt < 10 && !once; ++attempt) {
        pollTimeouts.clear();
        once = sleepThenWaitEvent(5, 1) == 0 && pollTimeouts == std::vector<gint>{6};
    }
    g_main_context_set_poll_func(ctx, realPoll);
    EXPECT_TRUE(once) << "last try's waits (ms):" << ::testing::PrintToString(pollTimeouts);
}

// ---- What the screen reader is shown: the lines that appear on the speech label ------------------------------

// One line as the screen reader's bridge sees it: a notification that starts showing, with its text, and when it
// stopped showing (0: still up).
struct Appearance {
    std::string text;
    gint64 shownUs = 0, hiddenUs = 0;
};

// Watches the notifications of the window's speech label through their accessible objects, as the bridge does.
class SpeechWatch {
public:
    explicit SpeechWatch(GtkWindow *w)
    {
        GList *kids = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(w))));
        for (GList *k = kids; k; k = k->next) {
            if (atk_object_get_role(gtk_widget_get_accessible(GTK_WIDGET(k->data))) != ATK_ROLE_STATUSBAR)
                continue;
            GList *labels = gtk_container_get_children(GTK_CONTAINER(k->data));
            for (GList *l = labels; l; l = l->next)
                watch(gtk_widget_get_accessible(GTK_WIDGET(l->data)));
            g_list_free(labels);
        }
        g_list_free(kids);
    }
    ~SpeechWatch()
    {
        for (AtkObject *&a : watched_) {
            if (!a)
                continue;   // gone with its window
            g_signal_handlers_disconnect_by_data(a, this);
            g_object_remove_weak_pointer(G_OBJECT(a), reinterpret_cast<gpointer *>(&a));
        }
    }
    size_t labels() const { return watched_.size(); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const Appearance &a : seen)
            t.push_back(a.text);
        return t;
    }
    std::vector<Appearance> seen;

private:
    void watch(AtkObject *a)
    {
        watched_.push_back(a);
        g_object_add_weak_pointer(G_OBJECT(a), reinterpret_cast<gpointer *>(&watched_.back()));
        g_signal_connect(a, "state-change::showing", G_CALLBACK(onShowing), this);
    }
    static void onShowing(AtkObject *a, gchar *, gboolean showing, gpointer data)
    {
        auto *self = static_cast<SpeechWatch *>(data);
        std::string text = atk_object_get_name(a) ? atk_object_get_name(a) : "";
        if (showing) {
            self->seen.push_back({text, g_get_monotonic_time()});
            return;
        }
        for (auto it = self->seen.rbegin(); it != self->seen.rend(); ++it)
            if (it->text == text && it->hiddenUs == 0) {
                it->hiddenUs = g_get_monotonic_time();
                break;
            }
    }
    std::deque<AtkObject *> watched_;   // a deque: the weak pointers point into it
};

// Gives the display's keyboard focus to a window, or to none, as a window manager does at Alt+Tab; then turns
// the pump until the main window has seen the change (10 s at most).
bool moveFocus(GtkWindow *w, bool toMainWindow)
{
    GdkWindow *gw = gtk_widget_get_window(GTK_WIDGET(w));
    Display *x = GDK_WINDOW_XDISPLAY(gw);
    XSetInputFocus(x, toMainWindow ? GDK_WINDOW_XID(gw) : None, RevertToNone, CurrentTime);
    XSync(x, False);
    for (int i = 0; i < 2000 && windowActive(0) != toMainWindow; ++i)
        waitEvent(5);
    return windowActive(0) == toMainWindow;
}

// Lines come to the screen reader at least this far apart (it skips lines that come much closer).
constexpr gint64 SPEECH_GAP_US = 25000;   // the pacing is 30 ms; a timer may be a millisecond early

struct ComeBackCase {
    const char *name;
    const char *line;   // spoken before the player left, or nullptr
    bool menuOpen;      // a menu's list had the focus
    std::vector<std::string> heard;   // what the screen reader is shown when the player comes back
};

class GtkComeBackTest : public GtkWindowTest, public ::testing::WithParamInterface<ComeBackCase> {};

TEST_P(GtkComeBackTest, ComingBackToTheWindowReadsTheLineAgain)
{
    const ComeBackCase &c = GetParam();
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(moveFocus(w, true));
    pumpFor(100);
    if (c.line) {
        setGadgetText(0, c.line);
        focusGadget(0);
    }
    if (c.menuOpen) {
        addListBox(10, 0, 60, 200, 100);
        addListItem(10, "start game");
        setListSelection(10, 0);
        focusGadget(10);
    }
    pumpFor(100);
    SpeechWatch watch(w);
    ASSERT_EQ(watch.labels(), 4u);
    ASSERT_TRUE(moveFocus(w, false));   // Alt+Tab away ...
    ASSERT_TRUE(moveFocus(w, true));    // ... and back
    pumpFor(100);
    EXPECT_EQ(watch.texts(), c.heard);
    EXPECT_EQ(focusedGadget(), c.menuOpen ? 10 : 0);
}

INSTANTIATE_TEST_SUITE_P(Focus, GtkComeBackTest,
    ::testing::Values(ComeBackCase{"line_on_the_label", "You have 5 dollars.", false, {"You have 5 dollars."}},
                      ComeBackCase{"nothing_said_yet", nullptr, false, {}},
                      ComeBackCase{"empty_line", "", false, {}},
                      ComeBackCase{"menu_list_had_the_focus", "Main Menu", true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GtkWindowTest, LinesStillWaitingAreShownBeforeTheWindowsClose)
{
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    SpeechWatch watch(w);
    const std::vector<std::string> burst = {"one", "two", "three", "four", "five"};
    for (const std::string &line : burst)
        setGadgetText(0, line);
    window_shutdown();   // as the program ends, right after speaking
    EXPECT_EQ(watch.texts(), burst);
    for (size_t i = 1; i < watch.seen.size(); ++i)
        EXPECT_GE(watch.seen[i].shownUs - watch.seen[i - 1].shownUs, SPEECH_GAP_US) << watch.seen[i].text;
    // The last line stays up long enough to be read before its window goes, also by a screen reader that is a
    // little behind.
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_GE(watch.seen.back().hiddenUs - watch.seen.back().shownUs, 250000);
}

// ---- The message box answered with real keys -----------------------------------------------------------------

// What a box showed when it came up, and how it was answered.
struct BoxSeen {
    bool up = false;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    std::vector<std::string> icons;   // the icon names of the images in the box
    std::string focused;              // the label of the button with the focus
    std::string byDefault;            // the label of the default button
    bool gaveUp = false;              // the keys did not answer it
};
BoxSeen boxSeen;
std::vector<KeySym> boxKeys;

void collectBox(GtkWidget *w)
{
    if (GTK_IS_IMAGE(w)) {
        const gchar *icon = nullptr;
        gtk_image_get_icon_name(GTK_IMAGE(w), &icon, nullptr);
        boxSeen.icons.push_back(icon ? icon : "?");
    }
    if (GTK_IS_BUTTON(w) && gtk_widget_has_default(w))
        boxSeen.byDefault = gtk_button_get_label(GTK_BUTTON(w));
    if (GTK_IS_CONTAINER(w))
        gtk_container_foreach(GTK_CONTAINER(w), [](GtkWidget *child, gpointer) { collectBox(child); }, nullptr);
}

GtkWidget *shownMessageBox()
{
    GList *all = gtk_window_list_toplevels();
    GtkWidget *box = nullptr;
    for (GList *l = all; l; l = l->next)
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            box = GTK_WIDGET(l->data);
    g_list_free(all);
    return box;
}

// Once the box is up: looks at it, gives it the keyboard and types the keys through the X server's test
// extension, as a player's keyboard would.
gboolean typeIntoBox(gpointer)
{
    GtkWidget *box = shownMessageBox();
    if (!box)
        return G_SOURCE_CONTINUE;
    boxSeen.up = true;
    g_object_get(box, "message-type", &boxSeen.type, nullptr);
    collectBox(box);
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(box));
    boxSeen.focused = focus && GTK_IS_BUTTON(focus) ? gtk_button_get_label(GTK_BUTTON(focus)) : "";
    GdkWindow *gw = gtk_widget_get_window(box);
    Display *x = GDK_WINDOW_XDISPLAY(gw);
    XSetInputFocus(x, GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
    for (KeySym key : boxKeys) {
        KeyCode code = XKeysymToKeycode(x, key);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
    }
    XFlush(x);
    return G_SOURCE_REMOVE;
}

// The keys did nothing: the box is closed from here, so that the test fails instead of waiting for ever.
gboolean giveUpOnBox(gpointer)
{
    if (GtkWidget *box = shownMessageBox()) {
        boxSeen.gaveUp = true;
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_HELP);
    }
    return G_SOURCE_REMOVE;
}

struct BoxKeysCase {
    const char *name;
    int64_t flags;
    std::vector<KeySym> keys;
    int64_t answer;
};

class GtkMessageBoxKeysTest : public GtkWindowTest, public ::testing::WithParamInterface<BoxKeysCase> {};

TEST_P(GtkMessageBoxKeysTest, ReturnTakesTheFirstButtonAndEscapeTheLast)
{
    const BoxKeysCase &c = GetParam();
    boxSeen = {};
    boxKeys = c.keys;
    guint typing = g_timeout_add(20, typeIntoBox, nullptr);
    guint guard = g_timeout_add(5000, giveUpOnBox, nullptr);
    int64_t answer = messageBox("Alert", "Download the new version?", c.flags);
    g_source_remove(guard);
    if (!boxSeen.up)
        g_source_remove(typing);
    ASSERT_TRUE(boxSeen.up);
    EXPECT_FALSE(boxSeen.gaveUp);
    EXPECT_EQ(answer, c.answer);
    bool yesNo = (c.flags & MB_YES_NO) != 0;
    // The first button has the focus and is the default when the box comes up.
    EXPECT_EQ(boxSeen.focused, yesNo ? "_Yes" : "_OK");
    EXPECT_EQ(boxSeen.byDefault, boxSeen.focused);
    // Only the error boxes have an icon.
    bool error = (c.flags & MB_ERROR_ICON) != 0;
    EXPECT_EQ(boxSeen.type, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER);
    EXPECT_EQ(boxSeen.icons, error ? std::vector<std::string>{"dialog-error"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Keys, GtkMessageBoxKeysTest,
    ::testing::Values(BoxKeysCase{"yes_no_return", 4, {XK_Return}, 6},
                      BoxKeysCase{"yes_no_keypad_enter", 4, {XK_KP_Enter}, 6},
                      BoxKeysCase{"yes_no_escape", 4, {XK_Escape}, 7},
                      BoxKeysCase{"yes_no_tab_to_no_then_return", 4, {XK_Tab, XK_Return}, 7},
                      BoxKeysCase{"yes_no_error_return", 0x14, {XK_Return}, 6},
                      BoxKeysCase{"yes_no_error_escape", 0x14, {XK_Escape}, 7},
                      BoxKeysCase{"ok_return", 0, {XK_Return}, 1},
                      BoxKeysCase{"ok_escape", 0, {XK_Escape}, 1},
                      BoxKeysCase{"ok_error_return", 0x10, {XK_Return}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The game goes on in its window once the box is answered: what it gives the focus to then keeps it, when the
// window manager gives the window the foreground back a moment later (and focus memory restores the focus).
Window mainWindowForFallback = 0;

gboolean answerAndFallBack(gpointer data)
{
    GtkWidget *box = shownMessageBox();
    if (!box)
        return G_SOURCE_CONTINUE;
    // The box takes the keyboard from the main window; when it goes, the foreground goes back to the main window,
    // as a window manager does.
    g_signal_connect(box, "unmap", G_CALLBACK(+[](GtkWidget *w, gpointer) {
        Display *x = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(w));
        XSetInputFocus(x, mainWindowForFallback, RevertToParent, CurrentTime);
        XFlush(x);
    }), nullptr);
    return typeIntoBox(data);
}

TEST_F(GtkWindowTest, AFocusGivenRightAfterTheBoxStays)
{
    GtkWindow *w = findToplevel("Corvanta 1.1.1.488, 125");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(moveFocus(w, true));
    setGadgetText(0, "A newer version is available.");
    pumpFor(100);
    mainWindowForFallback = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(w)));
    boxSeen = {};
    boxKeys = {XK_Escape};
    guint guard = g_timeout_add(5000, giveUpOnBox, nullptr);
    g_timeout_add(20, answerAndFallBack, nullptr);
    EXPECT_EQ(messageBox("Update", "Download it now?", MB_YES_NO), MB_ANSWER_NO);
    g_source_remove(guard);
    // The main menu comes up at once.
    addTextLabel(11, 0, 15, 200, 20, "Main Menu");
    addListBox(10, 0, 40, 200, 100);
    addListItem(10, "start game");
    setListSelection(10, 0);
    focusGadget(10);
    pumpFor(300);
    EXPECT_TRUE(windowActive(0));
    EXPECT_EQ(focusedGadget(), 10);
    GtkWidget *focus = gtk_window_get_focus(w);
    EXPECT_TRUE(focus && GTK_IS_TREE_VIEW(focus));
}

// ---- The amount prompt and the text window, with real keys --------------------------------------------------

// Types keys through the X server's test extension into a window of ours (it gets the keyboard first).
void typeInto(GtkWidget *window, const std::vector<KeySym> &keys)
{
    GdkWindow *gw = gtk_widget_get_window(window);
    Display *x = GDK_WINDOW_XDISPLAY(gw);
    XSetInputFocus(x, GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
    for (KeySym key : keys) {
        KeyCode code = XKeysymToKeycode(x, key);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
    }
    XFlush(x);
}

GtkWidget *findWidget(GtkWidget *w, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(w, type))
        return w;
    GtkWidget *found = nullptr;
    if (GTK_IS_CONTAINER(w)) {
        GList *kids = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList *k = kids; k && !found; k = k->next)
            found = findWidget(GTK_WIDGET(k->data), type);
        g_list_free(kids);
    }
    return found;
}

// What the prompt showed when it came up.
struct PromptSeen {
    bool up = false;
    std::string text;
    int caret = -1;
    bool selection = true;
    bool fieldFocused = false;
    std::string fieldName;
    bool secondWindowEnabled = true;
    int width = 0, height = 0;
    bool gaveUp = false;
};
PromptSeen promptSeen;
std::vector<KeySym> promptKeys;

GtkWidget *shownPrompt()
{
    GList *all = gtk_window_list_toplevels();
    GtkWidget *prompt = nullptr;
    for (GList *l = all; l; l = l->next)
        if (GTK_IS_DIALOG(l->data) && !GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            prompt = GTK_WIDGET(l->data);
    g_list_free(all);
    return prompt;
}

gboolean typeIntoPrompt(gpointer)
{
    GtkWidget *prompt = shownPrompt();
    if (!prompt)
        return G_SOURCE_CONTINUE;
    // Looked at once it has the keyboard, as a window manager gives it (there is none here).
    if (!gtk_window_is_active(GTK_WINDOW(prompt))) {
        GdkWindow *gw = gtk_widget_get_window(prompt);
        XSetInputFocus(GDK_WINDOW_XDISPLAY(gw), GDK_WINDOW_XID(gw), RevertToParent, CurrentTime);
        return G_SOURCE_CONTINUE;
    }
    GtkWidget *entry = findWidget(prompt, GTK_TYPE_ENTRY);
    if (!entry)
        return G_SOURCE_CONTINUE;
    promptSeen.up = true;
    promptSeen.text = gtk_entry_get_text(GTK_ENTRY(entry));
    promptSeen.caret = gtk_editable_get_position(GTK_EDITABLE(entry));
    promptSeen.selection = gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), nullptr, nullptr);
    promptSeen.fieldFocused = gtk_window_get_focus(GTK_WINDOW(prompt)) == entry;
    const char *name = atk_object_get_name(gtk_widget_get_accessible(entry));
    promptSeen.fieldName = name ? name : "";
    GtkWindow *second = findToplevel("Second");
    promptSeen.secondWindowEnabled = second && gtk_widget_get_sensitive(GTK_WIDGET(second));
    gtk_window_get_size(GTK_WINDOW(prompt), &promptSeen.width, &promptSeen.height);
    typeInto(prompt, promptKeys);
    return G_SOURCE_REMOVE;
}

gboolean giveUpOnPrompt(gpointer)
{
    if (GtkWidget *prompt = shownPrompt()) {
        promptSeen.gaveUp = true;
        gtk_dialog_response(GTK_DIALOG(prompt), GTK_RESPONSE_HELP);
    }
    return G_SOURCE_REMOVE;
}

struct PromptKeysCase {
    const char *name;
    std::vector<KeySym> keys;
    bool given;
    std::string answer;
};

void PrintTo(const PromptKeysCase &c, std::ostream *os)
{
    *os << c.name;
}

class GtkPromptTest : public GtkWindowTest, public ::testing::WithParamInterface<PromptKeysCase> {};

TEST_P(GtkPromptTest, OffersTheDefaultWithTheCaretAfterItAndAnswersAsTyped)
{
    const PromptKeysCase &c = GetParam();
    GtkWindow *w = mainWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(openMainWindow(1, 0, 0, 100, 100, "Second"), 0);   // another window of ours, disabled meanwhile
    useWindow(0);
    ASSERT_TRUE(moveFocus(w, true));
    promptSeen = {};
    promptKeys = c.keys;
    guint typing = g_timeout_add(20, typeIntoPrompt, nullptr);
    guint guard = g_timeout_add(5000, giveUpOnPrompt, nullptr);
    std::string answer = "untouched";
    bool given = promptBox("Amount", "How much?", "7", answer);
    g_source_remove(guard);
    if (!promptSeen.up)
        g_source_remove(typing);
    ASSERT_TRUE(promptSeen.up);
    EXPECT_FALSE(promptSeen.gaveUp);
    // The field holds the default with the caret after it and nothing selected, and it has the focus.
    EXPECT_EQ(promptSeen.text, "7");
    EXPECT_EQ(promptSeen.caret, 1);
    EXPECT_FALSE(promptSeen.selection);
    EXPECT_TRUE(promptSeen.fieldFocused);
    EXPECT_EQ(promptSeen.fieldName, "How much?");
    EXPECT_FALSE(promptSeen.secondWindowEnabled);
    EXPECT_GE(promptSeen.width, 500);
    EXPECT_GE(promptSeen.height, 140);
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(answer, c.answer);
    // Afterwards the game's window is in front again and the other window enabled.
    EXPECT_TRUE(windowActive(0));
    GtkWindow *second = findToplevel("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(second)));
    closeWindow(1);
}

INSTANTIATE_TEST_SUITE_P(Keys, GtkPromptTest,
    ::testing::Values(PromptKeysCase{"return_at_once", {XK_Return}, true, "7"},
                      PromptKeysCase{"digit_then_return", {XK_2, XK_Return}, true, "72"},
                      PromptKeysCase{"backspace_digit_keypad_enter", {XK_BackSpace, XK_3, XK_KP_Enter}, true, "3"},
                      PromptKeysCase{"tab_to_ok_then_space", {XK_5, XK_Tab, XK_space}, true, "75"},
                      PromptKeysCase{"escape", {XK_4, XK_Escape}, false, "untouched"}),
    [](const auto &info) { return std::string(info.param.name); });

// The text window's area: read-only, named by its label, the caret at the first line and moving line by line.
TEST_F(GtkWindowTest, ATextAreaIsReadOnlyNamedByItsLabelAndReadLineByLine)
{
    ASSERT_NE(openWindow(100, "Corvanta Stats", true), 0);
    addTextLabel(101, 0, 15, 200, 20, "Text Area");
    addTextArea(102, 0, 15, 200, 20, true);
    setGadgetText(102, "You have died!\nYou were on level 3");
    addButton(103, 20, 35, 200, 20, "Dismiss", true);
    focusGadget(102);
    addShortcut(100, VK_RETURN, 111);
    pumpFor(100);
    GtkWindow *w = findToplevel("Corvanta Stats");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(gtk_window_get_resizable(w));
    GtkWidget *focus = gtk_window_get_focus(w);
    ASSERT_TRUE(focus && GTK_IS_TEXT_VIEW(focus));
    EXPECT_EQ(focusedGadget(), 102);
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(focus)));
    EXPECT_TRUE(gtk_text_view_get_cursor_visible(GTK_TEXT_VIEW(focus)));
    AtkObject *area = gtk_widget_get_accessible(focus);
    EXPECT_STREQ(atk_object_get_name(area), "Text Area");
    AtkRelationSet *relations = atk_object_ref_relation_set(area);
    EXPECT_TRUE(atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY));
    g_object_unref(relations);
    GtkWidget *button = findWidget(GTK_WIDGET(w), GTK_TYPE_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(gtk_widget_has_default(button));

    auto caretLine = [&] {
        GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus));
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_mark(buffer, &at, gtk_text_buffer_get_insert(buffer));
        return gtk_text_iter_get_line(&at);
    };
    EXPECT_EQ(caretLine(), 0);
    // Typing changes nothing; Down goes to the next line.
    typeInto(GTK_WIDGET(w), {XK_x, XK_BackSpace, XK_Delete, XK_Down});
    pumpFor(200);
    EXPECT_EQ(gadgetText(102), "You have died!\nYou were on level 3");
    EXPECT_EQ(caretLine(), 1);
    // Tab goes to the button, Space presses it.
    typeInto(GTK_WIDGET(w), {XK_Tab});
    pumpFor(100);
    EXPECT_EQ(focusedGadget(), 103);
    typeInto(GTK_WIDGET(w), {XK_space});
    int64_t type = 0;
    for (int i = 0; i < 100 && type != EVENT_GADGET; ++i)
        type = waitEvent(5);
    EXPECT_EQ(type, EVENT_GADGET);
    EXPECT_EQ(eventId(), 103);
    closeWindow(100);
    EXPECT_EQ(findToplevel("Corvanta Stats"), nullptr);
}

} // namespace
