// The GTK 3 desktop: real windows whose controls the screen reader reads through AT-SPI.
//
// The speech label is a status bar holding a few labels with the accessible role of a notification, one of them
// shown at a time. Every line goes on the next label in turn, which is shown, and the one before is hidden. A
// notification that appears is what makes Orca announce a line, exactly once, the same text twice in a row
// included, without the label holding the keyboard focus. Taking turns matters when the screen reader falls
// behind: Orca drops an appearance of a notification when the newest event it has received is the same
// notification appearing again, so one label hidden and shown again for each line loses lines in a backlog.
// The screen reader reads the label's text some milliseconds after the change; a line replaced before that is
// lost. So lines that come in a burst are put on the labels one after the other, SPEECH_GAP_MS apart, while the
// program turns its event pump (every frame of the game and every turn of a menu does).
#include "runtime/internal/a11y_registry_wait.h"
#include "runtime/window.h"
#include "runtime/internal/window_backend.h"
#include "runtime/internal/window_gtk_keys.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <deque>
#include <map>
#include <vector>

namespace {

struct GtkWindowRec {
    GtkWidget *window = nullptr;
    GtkWidget *fixed = nullptr;
};

struct GtkGadget {
    GtkWidget *outer = nullptr;   // what sits in the window's GtkFixed
    GtkWidget *inner = nullptr;   // the label text or the tree view; for the speech label, the label shown
    std::vector<GtkWidget *> speechLabels;   // the speech label's notifications, taking turns
    size_t shownLabel = 0;                   // the one shown now
    GtkListStore *store = nullptr;
    GadgetKind kind = GadgetKind::Label;
    int64_t window = 0;
};

// Measured with Orca: lines 50 ms apart are all read; closer ones may be skipped.
constexpr guint SPEECH_GAP_MS = 60;
// How many notifications take turns: a line is lost only when the screen reader falls this many lines behind.
constexpr size_t SPEECH_LABELS = 4;

// How long the start waits for the accessibility registry before it shows the window anyway.
constexpr int REGISTRY_WAIT_MS = 3000;
// How long a new window may take to become active before it is filled anyway.
constexpr int ACTIVATE_WAIT_MS = 1000;

struct SpeechQueue {
    std::deque<std::string> lines;   // waiting to be put on the label
    gint64 lastShownUs = 0;          // when the label last changed
    guint timer = 0;
};

struct GtkState {
    GtkWidget *renderArea = nullptr;
    uint32_t renderColour = 0;
    std::map<int64_t, GtkWindowRec> windows;
    std::map<int64_t, GtkGadget> gadgets;
    std::map<int64_t, SpeechQueue> speech;   // by speech label gadget
    bool settingSelection = false;
    bool holdingEvents = false;           // during a wait: the window system's messages are kept for the pump
    std::vector<GdkEvent *> heldEvents;
    std::vector<GPollFD> pollFds{32};
};
GtkState gs;

void showSpeechLine(GtkGadget &g, const std::string &text)
{
    size_t next = (g.shownLabel + 1) % g.speechLabels.size();
    gtk_label_set_text(GTK_LABEL(g.speechLabels[next]), text.c_str());
    gtk_widget_show(g.speechLabels[next]);
    gtk_widget_hide(g.speechLabels[g.shownLabel]);
    g.shownLabel = next;
    g.inner = g.speechLabels[next];
}

// Puts the next waiting line on the label; an empty line that others follow says nothing, so it is skipped.
gboolean presentNextLine(gpointer data)
{
    int64_t gadget = GPOINTER_TO_INT(data) - 1;
    auto q = gs.speech.find(gadget);
    auto g = gs.gadgets.find(gadget);
    if (q == gs.speech.end())
        return G_SOURCE_REMOVE;
    q->second.timer = 0;
    if (g == gs.gadgets.end()) {
        gs.speech.erase(q);
        return G_SOURCE_REMOVE;
    }
    std::deque<std::string> &lines = q->second.lines;
    while (lines.size() > 1 && lines.front().empty())
        lines.pop_front();
    if (lines.empty())
        return G_SOURCE_REMOVE;
    showSpeechLine(g->second, lines.front());
    lines.pop_front();
    q->second.lastShownUs = g_get_monotonic_time();
    if (!lines.empty())
        q->second.timer = g_timeout_add(SPEECH_GAP_MS, presentNextLine, data);
    return G_SOURCE_REMOVE;
}

void queueSpeechLine(int64_t gadget, const std::string &text)
{
    SpeechQueue &q = gs.speech[gadget];
    q.lines.push_back(text);
    if (q.timer)
        return;
    gint64 sinceUs = g_get_monotonic_time() - q.lastShownUs;
    gpointer data = GINT_TO_POINTER(int(gadget) + 1);
    if (sinceUs >= gint64(SPEECH_GAP_MS) * 1000)
        presentNextLine(data);
    else
        q.timer = g_timeout_add(guint(SPEECH_GAP_MS - sinceUs / 1000), presentNextLine, data);
}

int64_t windowNumberOf(GtkWidget *w)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "crv-window")) - 1;
}

gboolean onDelete(GtkWidget *w, GdkEvent *, gpointer)
{
    desktop_close_requested(windowNumberOf(w));
    return TRUE;   // the program decides whether the window goes
}

gboolean onKeyRelease(GtkWidget *w, GdkEventKey *ev, gpointer)
{
    desktop_raw_key(windowNumberOf(w), ev->hardware_keycode, false);
    return FALSE;
}

gboolean onKeyPress(GtkWidget *w, GdkEventKey *ev, gpointer)
{
    desktop_raw_key(windowNumberOf(w), ev->hardware_keycode, true);
    int64_t vk = virtualKeyOf(ev->keyval);
    if (vk == 0)
        return FALSE;
    int64_t mods = 0;
    if (ev->state & GDK_SHIFT_MASK)
        mods |= SHORTCUT_SHIFT;
    if (ev->state & GDK_CONTROL_MASK)
        mods |= SHORTCUT_CONTROL;
    if (ev->state & GDK_MOD1_MASK)
        mods |= SHORTCUT_ALT;
    gunichar ch = gdk_keyval_to_unicode(ev->keyval);
    return desktop_key(windowNumberOf(w), vk, mods, ch) ? TRUE : FALSE;
}

void onActiveChanged(GObject *obj, GParamSpec *, gpointer)
{
    GtkWidget *w = GTK_WIDGET(obj);
    desktop_activation(windowNumberOf(w), gtk_window_is_active(GTK_WINDOW(w)));
}

void onSetFocus(GtkWindow *win, GtkWidget *widget, gpointer)
{
    if (!widget)
        return;
    for (auto &[num, g] : gs.gadgets)
        if (g.inner == widget || g.outer == widget)
            desktop_focus_changed(windowNumberOf(GTK_WIDGET(win)), num);
}

void onSelectionChanged(GtkTreeSelection *sel, gpointer data)
{
    if (gs.settingSelection)
        return;
    GtkTreeModel *model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(sel, &model, &iter))
        return;
    GtkTreePath *path = gtk_tree_model_get_path(model, &iter);
    int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    desktop_list_clicked(GPOINTER_TO_INT(data) - 1, index);
}

// Every click on a line counts, also on the line already selected (the toolkit reports only changes), and each
// click of a double-click counts once. The line is selected here, silently, so the toolkit's own handling of the
// click that follows changes nothing more.
gboolean onListButtonPress(GtkWidget *view, GdkEventButton *ev, gpointer data)
{
    if (ev->type != GDK_BUTTON_PRESS || ev->button != GDK_BUTTON_PRIMARY)
        return FALSE;
    GtkTreePath *path = nullptr;
    if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), gint(ev->x), gint(ev->y), &path, nullptr, nullptr,
                                       nullptr))
        return FALSE;
    int index = gtk_tree_path_get_indices(path)[0];
    gs.settingSelection = true;
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
    gs.settingSelection = false;
    gtk_tree_path_free(path);
    desktop_list_clicked(GPOINTER_TO_INT(data) - 1, index);
    return FALSE;   // the toolkit still gives the list the focus
}

gboolean onDrawRenderArea(GtkWidget *, cairo_t *cr, gpointer)
{
    uint32_t c = gs.renderColour;
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
    cairo_paint(cr);
    return TRUE;
}

// Every message of the window system passes here. While the program waits, it is kept for the next pump call,
// as a message waits in its queue while a program sleeps: an event then comes out of the pump call that takes
// the message (a close request out of the frame's fetch, not lost in a sleep).
void onWindowSystemEvent(GdkEvent *ev, gpointer)
{
    if (gs.holdingEvents)
        gs.heldEvents.push_back(gdk_event_copy(ev));
    else
        gtk_main_do_event(ev);
}

// One turn of the main loop that sleeps at most timeoutMs; true when something was dispatched.
bool turnMainLoop(int timeoutMs)
{
    GMainContext *ctx = g_main_context_default();
    if (!g_main_context_acquire(ctx))
        return false;
    gint priority = 0;
    g_main_context_prepare(ctx, &priority);
    gint timeout = 0;
    gint n = 0;
    while ((n = g_main_context_query(ctx, priority, &timeout, gs.pollFds.data(), gint(gs.pollFds.size()))) >
           gint(gs.pollFds.size()))
        gs.pollFds.resize(size_t(n));
    if (timeout < 0 || timeout > timeoutMs)
        timeout = timeoutMs;
    g_main_context_get_poll_func(ctx)(gs.pollFds.data(), guint(n), timeout);
    bool ready = g_main_context_check(ctx, priority, gs.pollFds.data(), n);
    if (ready)
        g_main_context_dispatch(ctx);
    g_main_context_release(ctx);
    return ready;
}

GtkWidget *newLabel(const std::string &text)
{
    GtkWidget *label = gtk_label_new(text.c_str());   // plain text: "&" and "_" show as they are
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    return label;
}

void setRole(GtkWidget *w, AtkRole role)
{
    atk_object_set_role(gtk_widget_get_accessible(w), role);
}

class GtkBackend final : public DesktopBackend {
public:
    bool init() override
    {
        if (!gtk_init_check(nullptr, nullptr)) {
            const char *display = g_getenv("DISPLAY");
            std::fprintf(stderr, "corvanta: cannot open the display %s%s%s; the game needs a desktop session\n",
                         display ? "\"" : "(DISPLAY is not set", display ? display : ")", display ? "\"" : "");
            return false;
        }
        gdk_event_handler_set(onWindowSystemEvent, nullptr, nullptr);
        // A label that takes the focus must not select its text, or screen readers read the selection.
        g_object_set(gtk_settings_get_default(), "gtk-label-select-on-focus", FALSE, nullptr);
        RegistryWait registry = waitForAccessibilityRegistry(REGISTRY_WAIT_MS);
        if (registry == RegistryWait::NoAnswer)
            std::fprintf(stderr, "corvanta: the accessibility registry did not answer within %d ms; the screen "
                                 "reader may not announce the window\n", REGISTRY_WAIT_MS);
        accessible_ = registry != RegistryWait::NoBridge;
        return true;
    }

    bool openWindow(int64_t window, int64_t x, int64_t y, int64_t width, int64_t height,
                    const std::string &title) override
    {
        GtkWidget *w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        if (!w)
            return false;
        g_object_set_data(G_OBJECT(w), "crv-window", GINT_TO_POINTER(int(window) + 1));
        gtk_window_set_title(GTK_WINDOW(w), title.c_str());
        gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
        // A dialog-like window: window managers give it a close box but no minimise or maximise.
        gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_move(GTK_WINDOW(w), gint(x), gint(y));
        GtkWidget *fixed = gtk_fixed_new();
        gtk_widget_set_size_request(fixed, gint(width), gint(height));
        gtk_container_add(GTK_CONTAINER(w), fixed);
        g_signal_connect(w, "delete-event", G_CALLBACK(onDelete), nullptr);
        g_signal_connect(w, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
        g_signal_connect(w, "key-release-event", G_CALLBACK(onKeyRelease), nullptr);
        g_signal_connect(w, "notify::is-active", G_CALLBACK(onActiveChanged), nullptr);
        g_signal_connect(w, "set-focus", G_CALLBACK(onSetFocus), nullptr);
        gtk_widget_realize(w);
        if (GdkWindow *gw = gtk_widget_get_window(w)) {
            gdk_window_set_decorations(gw, GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
            gdk_window_set_functions(gw, GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
        }
        gtk_widget_show_all(w);
        gtk_window_present(GTK_WINDOW(w));
        if (accessible_)
            waitUntilActive(GTK_WINDOW(w));
        gs.windows[window] = {w, fixed};
        return true;
    }

    void closeWindow(int64_t window) override
    {
        auto it = gs.windows.find(window);
        if (it == gs.windows.end())
            return;
        for (auto g = gs.gadgets.begin(); g != gs.gadgets.end();)
            g = g->second.window == window ? gs.gadgets.erase(g) : std::next(g);
        gtk_widget_destroy(it->second.window);
        gs.windows.erase(it);
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }

    bool isActive(int64_t window) override
    {
        auto it = gs.windows.find(window);
        return it != gs.windows.end() && gtk_window_is_active(GTK_WINDOW(it->second.window));
    }

    void setWindowEnabled(int64_t window, bool enabled) override
    {
        auto it = gs.windows.find(window);
        if (it != gs.windows.end())
            gtk_widget_set_sensitive(it->second.window, enabled);
    }

    void createGadget(int64_t gadget, int64_t window, GadgetKind kind, int64_t x, int64_t y, int64_t width,
                      int64_t height, const std::string &text, int64_t labelGadget) override
    {
        auto wit = gs.windows.find(window);
        if (wit == gs.windows.end())
            return;
        GtkGadget g;
        g.kind = kind;
        g.window = window;
        switch (kind) {
        case GadgetKind::Label:
            g.inner = g.outer = newLabel(text);
            break;
        case GadgetKind::SpeechLabel:
            g.outer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            setRole(g.outer, ATK_ROLE_STATUSBAR);
            for (size_t i = 0; i < SPEECH_LABELS; ++i) {
                GtkWidget *label = newLabel(i == 0 ? text : std::string());
                gtk_widget_set_hexpand(label, TRUE);
                gtk_widget_set_no_show_all(label, i != 0);   // one shown at a time
                setRole(label, ATK_ROLE_NOTIFICATION);
                gtk_container_add(GTK_CONTAINER(g.outer), label);
                g.speechLabels.push_back(label);
            }
            g.inner = g.speechLabels[0];
            break;
        case GadgetKind::ListBox: {
            g.store = gtk_list_store_new(1, G_TYPE_STRING);
            g.inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(g.store));
            g_object_unref(g.store);
            gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(g.inner), FALSE);
            gtk_tree_view_set_enable_search(GTK_TREE_VIEW(g.inner), FALSE);
            GtkCellRenderer *cell = gtk_cell_renderer_text_new();
            gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(g.inner), -1, "", cell, "text", 0, nullptr);
            GtkTreeSelection *sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g.inner));
            gtk_tree_selection_set_mode(sel, GTK_SELECTION_SINGLE);
            g_signal_connect(sel, "changed", G_CALLBACK(onSelectionChanged), GINT_TO_POINTER(int(gadget) + 1));
            g_signal_connect(g.inner, "button-press-event", G_CALLBACK(onListButtonPress),
                             GINT_TO_POINTER(int(gadget) + 1));
            g.outer = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(g.outer), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(g.outer), g.inner);
            auto lit = gs.gadgets.find(labelGadget);
            if (lit != gs.gadgets.end()) {
                AtkObject *list = gtk_widget_get_accessible(g.inner);
                AtkObject *label = gtk_widget_get_accessible(lit->second.inner);
                atk_object_add_relationship(list, ATK_RELATION_LABELLED_BY, label);
                atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, list);
                atk_object_set_name(list, gtk_label_get_text(GTK_LABEL(lit->second.inner)));
            }
            break;
        }
        }
        gtk_widget_set_size_request(g.outer, gint(width), gint(height));
        gtk_fixed_put(GTK_FIXED(wit->second.fixed), g.outer, gint(x), gint(y));
        gtk_widget_show_all(g.outer);
        gs.gadgets[gadget] = g;
    }

    void destroyGadget(int64_t gadget) override
    {
        auto it = gs.gadgets.find(gadget);
        if (it == gs.gadgets.end())
            return;
        gtk_widget_destroy(it->second.outer);
        gs.gadgets.erase(it);
        auto q = gs.speech.find(gadget);
        if (q != gs.speech.end()) {
            if (q->second.timer)
                g_source_remove(q->second.timer);
            gs.speech.erase(q);
        }
    }

    void setText(int64_t gadget, const std::string &text) override
    {
        auto it = gs.gadgets.find(gadget);
        if (it == gs.gadgets.end() || !GTK_IS_LABEL(it->second.inner))
            return;
        if (it->second.kind == GadgetKind::SpeechLabel)
            queueSpeechLine(gadget, text);
        else
            gtk_label_set_text(GTK_LABEL(it->second.inner), text.c_str());
    }

    void listAppend(int64_t gadget, const std::string &text) override
    {
        auto it = gs.gadgets.find(gadget);
        if (it == gs.gadgets.end() || !it->second.store)
            return;
        GtkTreeIter iter;
        gtk_list_store_append(it->second.store, &iter);
        gtk_list_store_set(it->second.store, &iter, 0, text.c_str(), -1);
    }

    void listSelect(int64_t gadget, int64_t index) override
    {
        auto it = gs.gadgets.find(gadget);
        if (it == gs.gadgets.end() || !it->second.store)
            return;
        gs.settingSelection = true;
        GtkTreeView *view = GTK_TREE_VIEW(it->second.inner);
        if (index < 0) {
            gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
        } else {
            GtkTreePath *path = gtk_tree_path_new_from_indices(gint(index), -1);
            gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
            gtk_tree_view_scroll_to_cell(view, path, nullptr, FALSE, 0, 0);
            gtk_tree_path_free(path);
        }
        gs.settingSelection = false;
    }

    void focus(int64_t window, int64_t gadget) override
    {
        auto wit = gs.windows.find(window);
        if (wit == gs.windows.end())
            return;
        auto it = gs.gadgets.find(gadget);
        if (it != gs.gadgets.end() && it->second.kind == GadgetKind::ListBox)
            gtk_widget_grab_focus(it->second.inner);
        else
            gtk_window_set_focus(GTK_WINDOW(wit->second.window), nullptr);   // labels speak without the focus
    }

    bool pump(PumpMode mode, int64_t timeoutMs) override
    {
        if (!gs.heldEvents.empty()) {
            handleHeldEvents();
            takeTheRestOfTheBurst();
            return true;
        }
        if (!iterate(mode, timeoutMs))
            return false;
        takeTheRestOfTheBurst();
        return true;
    }

    void serve(int64_t ms) override
    {
        const gint64 deadline = g_get_monotonic_time() + ms * 1000;
        bool wasHolding = gs.holdingEvents;
        gs.holdingEvents = true;
        for (gint64 now = g_get_monotonic_time(); now < deadline; now = g_get_monotonic_time())
            turnMainLoop(int((deadline - now + 999) / 1000));
        gs.holdingEvents = wasHolding;
    }

    bool openRenderArea(int64_t window, int64_t x, int64_t y, int64_t width, int64_t height) override
    {
        auto wit = gs.windows.find(window);
        if (wit == gs.windows.end() || gs.renderArea)
            return false;
        gs.renderArea = gtk_drawing_area_new();
        gtk_widget_set_size_request(gs.renderArea, gint(width), gint(height));
        g_signal_connect(gs.renderArea, "draw", G_CALLBACK(onDrawRenderArea), nullptr);
        g_signal_connect(gs.renderArea, "destroy", G_CALLBACK(gtk_widget_destroyed), &gs.renderArea);
        gtk_fixed_put(GTK_FIXED(wit->second.fixed), gs.renderArea, gint(x), gint(y));
        gtk_widget_show(gs.renderArea);
        return true;
    }

    void clearRenderArea(uint32_t colour) override
    {
        // Only a change of colour needs painting; the game clears to black every frame.
        if (gs.renderArea && colour != gs.renderColour) {
            gs.renderColour = colour;
            gtk_widget_queue_draw(gs.renderArea);
        }
    }

    int64_t messageBox(int64_t owner, const std::string &title, const std::string &text, int64_t flags) override
    {
        handleHeldEvents();   // what the player did before the box appeared comes first
        GtkWindow *parent = nullptr;
        auto wit = gs.windows.find(owner);
        if (wit != gs.windows.end())
            parent = GTK_WINDOW(wit->second.window);
        bool yesNo = (flags & MB_YES_NO) != 0;
        GtkMessageType type = (flags & MB_ERROR_ICON) ? GTK_MESSAGE_ERROR
                              : yesNo                 ? GTK_MESSAGE_QUESTION
                                                      : GTK_MESSAGE_INFO;
        GtkWidget *box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type,
                                                yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(box), title.c_str());
        gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
        int response = gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        if (response == GTK_RESPONSE_YES)
            return MB_ANSWER_YES;
        if (yesNo)
            return MB_ANSWER_NO;   // No, or the box closed without an answer
        return MB_ANSWER_OK;
    }

private:
    static bool iterate(PumpMode mode, int64_t timeoutMs)
    {
        // A fetch that does not wait asks the window system only: the game fetches once a frame, right after a
        // wait that served everything else, and a whole turn of the main loop would cost more than the frame's
        // own work.
        if (mode == PumpMode::Poll)
            return gdk_events_pending() && turnMainLoop(0);
        if (mode == PumpMode::Forever)
            return g_main_context_iteration(nullptr, TRUE);
        // Until something is dispatched or the time is up (a wake-up that dispatches nothing waits on).
        const gint64 deadline = g_get_monotonic_time() + timeoutMs * 1000;
        for (gint64 now = g_get_monotonic_time();; now = g_get_monotonic_time()) {
            if (turnMainLoop(now < deadline ? int((deadline - now + 999) / 1000) : 0))
                return true;
            if (now >= deadline)
                return false;
        }
    }

    // The messages that came while the program waited, handled together as the one message they were waiting in.
    static void handleHeldEvents()
    {
        std::vector<GdkEvent *> held;
        held.swap(gs.heldEvents);
        for (GdkEvent *ev : held) {
            gtk_main_do_event(ev);
            gdk_event_free(ev);
        }
    }

    // What the X server sent together is one message: one action of the player often arrives as a burst of
    // events (Alt+F4 is a focus change from the window manager's grab and then its close request). Handling the
    // whole burst in one pump call makes its runtime events come out of the next call, as for a single message;
    // otherwise the close request of Alt+F4 lands in the game's first pump call of a frame, whose event the
    // game drops, and the window would hardly ever close during a game.
    static void takeTheRestOfTheBurst()
    {
        for (int i = 0; i < 256; ++i) {
            GdkEvent *ev = gdk_event_get();
            if (!ev)
                return;
            gtk_main_do_event(ev);
            gdk_event_free(ev);
        }
    }

    // The screen reader announces a window when it becomes active, and then the control that has the focus. A
    // control that fills in (a list selecting its first line) before the window is active is read on its own, and
    // the window's title and the list's name are never heard. So a new window is shown, then filled only once the
    // window manager has made it active; without a window manager the wait ends after ACTIVATE_WAIT_MS.
    static void waitUntilActive(GtkWindow *w)
    {
        const gint64 end = g_get_monotonic_time() + gint64(ACTIVATE_WAIT_MS) * 1000;
        while (!gtk_window_is_active(w) && g_get_monotonic_time() < end) {
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(2000);
        }
    }

    bool accessible_ = false;   // a screen reader may be listening (the accessibility bridge is on)
};

} // namespace

std::unique_ptr<DesktopBackend> makeGtkBackend()
{
    return std::make_unique<GtkBackend>();
}
