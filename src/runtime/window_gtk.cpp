// runtime/window_gtk.cpp — the GTK 3 desktop: real windows whose controls the screen reader reads through
// AT-SPI. The speech label, and why it is built as it is, is in speech_label_gtk.cpp.
#include "runtime/internal/a11y_registry_wait.h"
#include "runtime/internal/board_picture_cairo.h"
#include "runtime/internal/main_loop_turn.h"
#include "runtime/window.h"
#include "runtime/internal/speech_label_gtk.h"
#include "runtime/internal/window_backend.h"
#include "runtime/internal/window_gtk_keys.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <bit>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

struct GtkWindowRec {
    GtkWidget *window = nullptr;
    GtkWidget *fixed = nullptr;
};

struct GtkGadget {
    GtkWidget *outer = nullptr;   // what sits in the window's GtkFixed
    GtkWidget *inner = nullptr;   // the label, the tree view, the text view or the button; none for the speech label
    GtkListStore *store = nullptr;
    GadgetKind kind = GadgetKind::Label;
    int64_t window = 0;
};

// How long the start waits for the accessibility registry before it shows the window anyway.
constexpr int REGISTRY_WAIT_MS = 3000;
// How long a new window may take to become active before it is filled anyway.
constexpr int ACTIVATE_WAIT_MS = 1000;
// The amount prompt: its window and its controls, in pixels (the toolkit scales them for the screen).
constexpr int PROMPT_WIDTH = 500, PROMPT_HEIGHT = 140;
// How long the end of the program may wait for the lines that are still to be shown to the screen reader.
constexpr int64_t SPEECH_FINISH_MS = 2000;

struct GtkState {
    GtkWidget *renderArea = nullptr;
    uint32_t renderColour = 0;
    BoardPicture picture;                 // what the rendering area shows
    std::unique_ptr<PictureCanvas> canvas;   // the area's picture in memory, in the screen's pixels
    GC areaGc = nullptr;                     // for putting it onto the area's own X window (see showNow)
    std::map<int64_t, GtkWindowRec> windows;
    std::map<int64_t, GtkGadget> gadgets;
    bool settingSelection = false;
    bool holdingEvents = false;           // during a wait: the window system's messages are kept for the pump
    std::vector<GdkEvent *> heldEvents;
};
GtkState gs;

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

void onButtonClicked(GtkButton *, gpointer data)
{
    desktop_button_pressed(GPOINTER_TO_INT(data) - 1);
}

// The canvas, of the area's size in the screen's pixels, showing the area's picture; the boxes that changed.
std::vector<cairo_rectangle_int_t> updateCanvas(int width, int height)
{
    if (!gs.canvas || gs.canvas->width() != width || gs.canvas->height() != height)
        gs.canvas = std::make_unique<PictureCanvas>(width, height);
    return gs.canvas->show(gs.picture, gs.renderColour);
}

gboolean onDrawRenderArea(GtkWidget *area, cairo_t *cr, gpointer)
{
    const int scale = gtk_widget_get_scale_factor(area);
    updateCanvas(gtk_widget_get_allocated_width(area) * scale, gtk_widget_get_allocated_height(area) * scale);
    cairo_surface_t *image = gs.canvas->image();
    cairo_surface_set_device_scale(image, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    return TRUE;
}

// On X11 the area has an X window of its own, so that a changed picture can go straight onto it (showNow).
void onRealizeRenderArea(GtkWidget *area, gpointer)
{
    GdkWindow *w = gtk_widget_get_window(area);
    if (GDK_IS_X11_WINDOW(w))
        gdk_window_ensure_native(w);
}

void onUnrealizeRenderArea(GtkWidget *area, gpointer)
{
    if (gs.areaGc)
        XFreeGC(GDK_WINDOW_XDISPLAY(gtk_widget_get_window(area)), gs.areaGc);
    gs.areaGc = nullptr;
}

// The X window's pixels are the canvas's own: 32 bits a pixel, 0x00RRGGBB.
bool takesCanvasPixels(GdkWindow *w)
{
    const Visual *visual = GDK_VISUAL_XVISUAL(gdk_window_get_visual(w));
    return gdk_visual_get_depth(gdk_window_get_visual(w)) == 24 && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

// A changed picture goes onto the area's X window at once: only the boxes of the canvas that changed, in one
// request each, with no turn of the main loop. GTK's paint cycle (a frame of the window's clock, an off-screen
// copy of the area made and freed on the X server, the whole area drawn again) cost the game's thread about
// 0.4 ms a picture. GTK still paints the area itself whenever the window system asks (shown, uncovered).
// False when that is not possible here (another window system, the area not on the screen).
bool showNow()
{
    GtkWidget *area = gs.renderArea;
    if (!area || !gtk_widget_is_drawable(area))
        return false;
    GdkWindow *w = gtk_widget_get_window(area);
    if (!w || !GDK_IS_X11_WINDOW(w) || !gdk_window_has_native(w) || !takesCanvasPixels(w))
        return false;
    const int scale = gdk_window_get_scale_factor(w);
    const std::vector<cairo_rectangle_int_t> changed =
        updateCanvas(gtk_widget_get_allocated_width(area) * scale, gtk_widget_get_allocated_height(area) * scale);
    if (changed.empty())
        return true;
    Display *display = GDK_WINDOW_XDISPLAY(w);
    if (!gs.areaGc)
        gs.areaGc = XCreateGC(display, GDK_WINDOW_XID(w), 0, nullptr);
    cairo_surface_t *image = gs.canvas->image();
    XImage pixels{};
    pixels.width = gs.canvas->width();
    pixels.height = gs.canvas->height();
    pixels.format = ZPixmap;
    pixels.data = reinterpret_cast<char *>(cairo_image_surface_get_data(image));
    pixels.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    pixels.bitmap_unit = 32;
    pixels.bitmap_bit_order = pixels.byte_order;
    pixels.bitmap_pad = 32;
    pixels.depth = 24;
    pixels.bytes_per_line = cairo_image_surface_get_stride(image);
    pixels.bits_per_pixel = 32;
    pixels.red_mask = 0xFF0000;
    pixels.green_mask = 0xFF00;
    pixels.blue_mask = 0xFF;
    if (!XInitImage(&pixels))
        return false;
    for (const cairo_rectangle_int_t &box : changed)
        XPutImage(display, GDK_WINDOW_XID(w), gs.areaGc, &pixels, box.x, box.y, box.x, box.y, unsigned(box.width),
                  unsigned(box.height));
    XFlush(display);
    return true;
}

// The area shows what it holds now: at once where it can, else at GTK's next paint.
void refreshRenderArea()
{
    if (gs.renderArea && !showNow())
        gtk_widget_queue_draw(gs.renderArea);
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

GtkWidget *newLabel(const std::string &text)
{
    GtkWidget *label = gtk_label_new(text.c_str());   // plain text: "&" and "_" show as they are
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    return label;
}

// GTK's message boxes show no icon of their own: the error icon goes before the text.
void addErrorIcon(GtkMessageDialog *box)
{
    GtkWidget *row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(box));
    GtkWidget *icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), icon, 0);
    gtk_widget_show(icon);
}

void nameAfterLabel(GtkWidget *control, int64_t labelGadget);

// The builders of the gadget kinds: each fills in the widgets of a new gadget.

void buildLabel(GtkGadget &g, const std::string &text)
{
    g.inner = g.outer = newLabel(text);
}

void buildSpeechLabel(GtkGadget &g, int64_t gadget, const std::string &text)
{
    g.outer = speech_label_create(gadget, text);
}

// A list names itself after the label before it (labelGadget), through the relation the screen reader follows.
void buildListBox(GtkGadget &g, int64_t gadget, int64_t labelGadget)
{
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
    g_signal_connect(g.inner, "button-press-event", G_CALLBACK(onListButtonPress), GINT_TO_POINTER(int(gadget) + 1));
    g.outer = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(g.outer), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(g.outer), g.inner);
    nameAfterLabel(g.inner, labelGadget);
    // A list to the screen reader, not a table of one column (see listAppend for its lines).
    atk_object_set_role(gtk_widget_get_accessible(g.inner), ATK_ROLE_LIST);
}

// The screen reader names a control after its label through this relation.
void nameAfterLabel(GtkWidget *control, int64_t labelGadget)
{
    auto lit = gs.gadgets.find(labelGadget);
    if (lit == gs.gadgets.end() || lit->second.kind != GadgetKind::Label)
        return;
    AtkObject *accessible = gtk_widget_get_accessible(control);
    AtkObject *label = gtk_widget_get_accessible(lit->second.inner);
    atk_object_add_relationship(accessible, ATK_RELATION_LABELLED_BY, label);
    atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, accessible);
    atk_object_set_name(accessible, gtk_label_get_text(GTK_LABEL(lit->second.inner)));
}

// A text area the player reads line by line: the caret moves with the arrow keys also when it is read-only, and
// the screen reader reads the line it lands on. Lines are not wrapped, so each line of the text is one line read.
void buildTextArea(GtkGadget &g, int64_t labelGadget, bool readOnly)
{
    g.inner = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(g.inner), !readOnly);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(g.inner), TRUE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(g.inner), GTK_WRAP_NONE);
    gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(g.inner), FALSE);
    g.outer = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(g.outer), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(g.outer), GTK_POLICY_ALWAYS, GTK_POLICY_ALWAYS);
    gtk_container_add(GTK_CONTAINER(g.outer), g.inner);
    nameAfterLabel(g.inner, labelGadget);
}

void buildButton(GtkGadget &g, int64_t gadget, const std::string &text)
{
    g.inner = g.outer = gtk_button_new_with_label(text.c_str());   // plain text: no mnemonic
    g_signal_connect(g.inner, "clicked", G_CALLBACK(onButtonClicked), GINT_TO_POINTER(int(gadget) + 1));
}

// The text goes into a new buffer with the caret on its first line, and only then into the view: had the caret
// moved in the view itself, the screen reader would take those moves for the player's reading and then stay
// silent when the text takes the focus.
void setTextAreaText(GtkWidget *view, const std::string &text)
{
    GtkTextBuffer *buffer = gtk_text_buffer_new(nullptr);
    gtk_text_buffer_set_text(buffer, text.c_str(), -1);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
    gtk_text_view_set_buffer(GTK_TEXT_VIEW(view), buffer);
    g_object_unref(buffer);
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
                    const std::string &title, WindowStyle style) override
    {
        GtkWidget *w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        if (!w)
            return false;
        g_object_set_data(G_OBJECT(w), "crv-window", GINT_TO_POINTER(int(window) + 1));
        gtk_window_set_title(GTK_WINDOW(w), title.c_str());
        GtkWidget *fixed = gtk_fixed_new();
        if (style == WindowStyle::Fixed) {
            gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
            // A dialog-like window: window managers give it a close box but no minimise or maximise.
            gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_DIALOG);
            gtk_window_move(GTK_WINDOW(w), gint(x), gint(y));
            gtk_widget_set_size_request(fixed, gint(width), gint(height));
        } else {
            gtk_window_set_default_size(GTK_WINDOW(w), gint(width), gint(height));
            if (style == WindowStyle::Maximized)
                gtk_window_maximize(GTK_WINDOW(w));
        }
        gtk_container_add(GTK_CONTAINER(w), fixed);
        g_signal_connect(w, "delete-event", G_CALLBACK(onDelete), nullptr);
        g_signal_connect(w, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
        g_signal_connect(w, "key-release-event", G_CALLBACK(onKeyRelease), nullptr);
        g_signal_connect(w, "notify::is-active", G_CALLBACK(onActiveChanged), nullptr);
        g_signal_connect(w, "set-focus", G_CALLBACK(onSetFocus), nullptr);
        gtk_widget_realize(w);
        if (GdkWindow *gw = gtk_widget_get_window(w); gw && style == WindowStyle::Fixed) {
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
        for (auto g = gs.gadgets.begin(); g != gs.gadgets.end();) {
            if (g->second.window != window) {
                ++g;
                continue;
            }
            speech_label_destroy(g->first);
            g = gs.gadgets.erase(g);
        }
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

    void activate(int64_t window) override
    {
        auto it = gs.windows.find(window);
        if (it == gs.windows.end())
            return;
        gtk_window_present(GTK_WINDOW(it->second.window));
        waitUntilActive(GTK_WINDOW(it->second.window));
    }

    void setWindowEnabled(int64_t window, bool enabled) override
    {
        auto it = gs.windows.find(window);
        if (it != gs.windows.end())
            gtk_widget_set_sensitive(it->second.window, enabled);
    }

    void createGadget(int64_t gadget, int64_t window, GadgetKind kind, int64_t x, int64_t y, int64_t width,
                      int64_t height, const std::string &text, int64_t labelGadget, bool option) override
    {
        auto wit = gs.windows.find(window);
        if (wit == gs.windows.end())
            return;
        GtkGadget g;
        g.kind = kind;
        g.window = window;
        switch (kind) {
        case GadgetKind::Label: buildLabel(g, text); break;
        case GadgetKind::SpeechLabel: buildSpeechLabel(g, gadget, text); break;
        case GadgetKind::ListBox: buildListBox(g, gadget, labelGadget); break;
        case GadgetKind::TextArea: buildTextArea(g, labelGadget, option); break;
        case GadgetKind::Button: buildButton(g, gadget, text); break;
        }
        gtk_widget_set_size_request(g.outer, gint(width), gint(height));
        gtk_fixed_put(GTK_FIXED(wit->second.fixed), g.outer, gint(x), gint(y));
        gtk_widget_show_all(g.outer);
        if (kind == GadgetKind::Button && option) {
            gtk_widget_set_can_default(g.inner, TRUE);
            gtk_widget_grab_default(g.inner);
        }
        gs.gadgets[gadget] = g;
    }

    void destroyGadget(int64_t gadget) override
    {
        auto it = gs.gadgets.find(gadget);
        if (it == gs.gadgets.end())
            return;
        speech_label_destroy(gadget);
        gtk_widget_destroy(it->second.outer);
        gs.gadgets.erase(it);
    }

    void setText(int64_t gadget, const std::string &text) override
    {
        auto it = gs.gadgets.find(gadget);
        if (it == gs.gadgets.end())
            return;
        switch (it->second.kind) {
        case GadgetKind::SpeechLabel: speech_label_say(gadget, text); break;
        case GadgetKind::Label: gtk_label_set_text(GTK_LABEL(it->second.inner), text.c_str()); break;
        case GadgetKind::TextArea: setTextAreaText(it->second.inner, text); break;
        case GadgetKind::Button: gtk_button_set_label(GTK_BUTTON(it->second.inner), text.c_str()); break;
        case GadgetKind::ListBox: break;
        }
    }

    bool readText(int64_t gadget, std::string &text) override
    {
        auto it = gs.gadgets.find(gadget);
        if (it == gs.gadgets.end() || it->second.kind != GadgetKind::TextArea)
            return false;
        GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(it->second.inner));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar *all = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
        text = all;
        g_free(all);
        return true;
    }

    void sayAgain(int64_t gadget) override
    {
        speech_label_say_again(gadget);
    }

    void finishSpeech() override
    {
        speech_label_finish(SPEECH_FINISH_MS);
    }

    void listAppend(int64_t gadget, const std::string &text) override
    {
        auto it = gs.gadgets.find(gadget);
        if (it == gs.gadgets.end() || !it->second.store)
            return;
        GtkTreeIter iter;
        gtk_list_store_append(it->second.store, &iter);
        gtk_list_store_set(it->second.store, &iter, 0, text.c_str(), -1);
        // The new line (the list's one column: its last child) is a list item to the screen reader, which then
        // announces the list with its number of items.
        AtkObject *list = gtk_widget_get_accessible(it->second.inner);
        const gint children = atk_object_get_n_accessible_children(list);
        if (children > 0) {
            AtkObject *line = atk_object_ref_accessible_child(list, children - 1);
            if (line && atk_object_get_role(line) == ATK_ROLE_TABLE_CELL)
                atk_object_set_role(line, ATK_ROLE_LIST_ITEM);
            if (line)
                g_object_unref(line);
        }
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
        if (it != gs.gadgets.end() && (it->second.kind == GadgetKind::ListBox ||
                                       it->second.kind == GadgetKind::TextArea ||
                                       it->second.kind == GadgetKind::Button))
            gtk_widget_grab_focus(it->second.inner);
        else if (gs.renderArea && gtk_widget_get_toplevel(gs.renderArea) == wit->second.window)
            // Labels speak without the focus; it rests on the game's area, which the screen reader passes over in
            // silence. It must rest on something that lives on: Orca names a list (the store, the main menu again)
            // only when the focus comes to it from something that still exists, not from a list that is gone.
            gtk_widget_grab_focus(gs.renderArea);
        else
            gtk_window_set_focus(GTK_WINDOW(wit->second.window), nullptr);   // labels speak without the focus
    }

    bool pump(PumpMode mode, int64_t timeoutMs) override
    {
        const int64_t queued = desktop_events_waiting();
        if (!gs.heldEvents.empty()) {
            handleHeldEvents(queued);
            takeTheRestOfTheBurst(queued);
            return true;
        }
        if (!iterate(mode, timeoutMs))
            return false;
        takeTheRestOfTheBurst(queued);
        return true;
    }

    void serve(int64_t ms) override
    {
        int64_t waitLeft = 0;
        serveThenWait(ms, 0, waitLeft);   // a sleep with no wait behind it
    }

    // The game's frame ends in a sleep, and the next begins with a short wait for a message. When nothing came in
    // the sleep for the wait to take at once, the sleep's end changes nothing: the program sleeps on into the wait
    // and wakes at its end or when something comes, once a frame instead of twice.
    WaitOutcome serveThenWait(int64_t sleepFor, int64_t waitFor, int64_t &waitLeft) override
    {
        const gint64 sleepEnd = g_get_monotonic_time() + sleepFor * 1000;
        const gint64 waitEnd = sleepEnd + waitFor * 1000;
        bool wasHolding = gs.holdingEvents;
        gs.holdingEvents = true;
        WaitOutcome outcome = WaitOutcome::Slept;
        waitLeft = waitFor;
        for (gint64 now = g_get_monotonic_time(); now < sleepEnd;) {
            bool kept = !gs.heldEvents.empty() || desktop_events_waiting() > 0;
            bool handled = turnMainLoopUntil(kept ? sleepEnd : waitEnd);
            now = g_get_monotonic_time();
            if (kept || now < sleepEnd)
                continue;
            // Woken in the wait: by a message of the window system (kept for the pump, which takes it at once),
            // by another (the screen reader's question: answered), or at its end.
            waitLeft = std::max<gint64>((waitEnd - now + 999) / 1000, 0);
            if (handled && gs.heldEvents.empty())
                outcome = WaitOutcome::MessageTaken;
            else if (!handled && waitLeft == 0)
                outcome = WaitOutcome::NothingCame;
        }
        gs.holdingEvents = wasHolding;
        return outcome;
    }

    bool openRenderArea(int64_t window, int64_t x, int64_t y, int64_t width, int64_t height) override
    {
        auto wit = gs.windows.find(window);
        if (wit == gs.windows.end() || gs.renderArea)
            return false;
        gs.renderArea = gtk_drawing_area_new();
        gtk_widget_set_can_focus(gs.renderArea, TRUE);   // where the focus rests while labels speak
        atk_object_set_role(gtk_widget_get_accessible(gs.renderArea), ATK_ROLE_REDUNDANT_OBJECT);   // not read out
        gtk_widget_set_size_request(gs.renderArea, gint(width), gint(height));
        g_signal_connect(gs.renderArea, "draw", G_CALLBACK(onDrawRenderArea), nullptr);
        g_signal_connect(gs.renderArea, "realize", G_CALLBACK(onRealizeRenderArea), nullptr);
        g_signal_connect(gs.renderArea, "unrealize", G_CALLBACK(onUnrealizeRenderArea), nullptr);
        g_signal_connect(gs.renderArea, "destroy", G_CALLBACK(gtk_widget_destroyed), &gs.renderArea);
        gtk_fixed_put(GTK_FIXED(wit->second.fixed), gs.renderArea, gint(x), gint(y));
        gtk_widget_show(gs.renderArea);
        gs.picture = BoardPicture{};
        gs.canvas.reset();
        return true;
    }

    void clearRenderArea(uint32_t colour) override
    {
        // Only a change of colour needs painting; the game clears to black every frame.
        if (gs.renderArea && colour != gs.renderColour) {
            gs.renderColour = colour;
            refreshRenderArea();
        }
    }

    void showBoardPicture(const BoardPicture &picture) override
    {
        gs.picture = picture;
        refreshRenderArea();
    }

    int64_t messageBox(int64_t owner, const std::string &title, const std::string &text, int64_t flags) override
    {
        handleHeldEvents(-1);   // what the player did before the box appeared comes first
        GtkWindow *parent = nullptr;
        auto wit = gs.windows.find(owner);
        if (wit != gs.windows.end())
            parent = GTK_WINDOW(wit->second.window);
        bool yesNo = (flags & MB_YES_NO) != 0;
        bool error = (flags & MB_ERROR_ICON) != 0;
        // Only the error boxes have an icon (and the screen reader hears "Error" for them).
        GtkWidget *box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER,
                                                yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
        if (error)
            addErrorIcon(GTK_MESSAGE_DIALOG(box));
        // The first button (Yes, or OK) is the default: Return answers it, Escape or closing the box answers No.
        // It takes the focus before the box is shown: GTK gives a box without a focus its first button in the row
        // (No) when the box comes up, and the focused button is the one Return presses.
        int first = yesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
        gtk_dialog_set_default_response(GTK_DIALOG(box), first);
        gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), first));
        gtk_window_set_title(GTK_WINDOW(box), title.c_str());
        gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
        int response = gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        giveForegroundBack(parent);
        if (response == GTK_RESPONSE_YES)
            return MB_ANSWER_YES;
        if (yesNo)
            return MB_ANSWER_NO;   // No, or the box closed without an answer
        return MB_ANSWER_OK;
    }

    // A small dialog of its own: the message, the edit field under it and the OK button, at fixed places.
    bool promptBox(int64_t owner, const std::string &title, const std::string &message, const std::string &defaultText,
                   std::string &answer) override
    {
        handleHeldEvents(-1);   // what the player did before the prompt appeared comes first
        GtkWindow *parent = nullptr;
        auto wit = gs.windows.find(owner);
        if (wit != gs.windows.end())
            parent = GTK_WINDOW(wit->second.window);
        GtkWidget *dialog = gtk_dialog_new();
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
        gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
        GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
        gtk_container_set_border_width(GTK_CONTAINER(dialog), 0);
        gtk_container_set_border_width(GTK_CONTAINER(content), 0);
        GtkWidget *fixed = gtk_fixed_new();
        gtk_widget_set_size_request(fixed, PROMPT_WIDTH, PROMPT_HEIGHT);
        gtk_box_pack_start(GTK_BOX(content), fixed, TRUE, TRUE, 0);

        GtkWidget *label = newLabel(message);
        gtk_widget_set_size_request(label, 480, 22);
        gtk_fixed_put(GTK_FIXED(fixed), label, 10, 10);
        GtkWidget *entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), defaultText.c_str());
        gtk_entry_set_has_frame(GTK_ENTRY(entry), TRUE);
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);   // Return presses OK
        gtk_widget_set_size_request(entry, 465, 21);
        gtk_fixed_put(GTK_FIXED(fixed), entry, 10, 32);
        // The screen reader names the field after the message.
        AtkObject *field = gtk_widget_get_accessible(entry);
        AtkObject *question = gtk_widget_get_accessible(label);
        atk_object_add_relationship(field, ATK_RELATION_LABELLED_BY, question);
        atk_object_add_relationship(question, ATK_RELATION_LABEL_FOR, field);
        atk_object_set_name(field, message.c_str());
        GtkWidget *ok = gtk_button_new_with_label("OK");
        gtk_widget_set_size_request(ok, 80, 25);
        gtk_fixed_put(GTK_FIXED(fixed), ok, 210, 67);
        g_signal_connect_swapped(ok, "clicked", G_CALLBACK(+[](GtkDialog *d) {
            gtk_dialog_response(d, GTK_RESPONSE_OK);
        }), dialog);
        gtk_widget_show_all(fixed);
        gtk_widget_set_can_default(ok, TRUE);
        gtk_widget_grab_default(ok);
        // The field has the focus with the caret after the default text and nothing selected: typing adds to the
        // number, Return takes it as it is. (A field given the focus the usual way selects all its text.)
        gtk_entry_grab_focus_without_selecting(GTK_ENTRY(entry));
        gtk_editable_set_position(GTK_EDITABLE(entry), -1);
        gtk_widget_realize(dialog);
        if (GdkWindow *gw = gtk_widget_get_window(dialog)) {
            gdk_window_set_decorations(gw, GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
            gdk_window_set_functions(gw, GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
        }
        // Escape and the close box end the dialog with no answer.
        bool given = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
        if (given)
            answer = gtk_entry_get_text(GTK_ENTRY(entry));
        gtk_widget_destroy(dialog);
        giveForegroundBack(parent);
        return given;
    }

private:
    // A dialog had the foreground of the window it came from: that window has it back before the answer returns,
    // so its focus memory is done with before the program goes on in it (and gives the focus to what comes next,
    // a menu, which must keep it).
    static void giveForegroundBack(GtkWindow *parent)
    {
        if (parent) {
            gtk_window_present(parent);
            waitUntilActive(parent);
        }
    }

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
        while (true) {
            gint64 now = g_get_monotonic_time();
            int left = now < deadline ? int((deadline - now + 999) / 1000) : 0;
            if (turnMainLoop(left))
                return true;
            if (left == 0 || g_get_monotonic_time() >= deadline)
                return false;
        }
    }

    // The events of one message end where one of them raises an event of the program's (a shortcut, a list's
    // move, a close request): the program takes that event before the window system's next events are handled,
    // as it would take one message at a time. (A Return on a menu and a letter typed right after it arrive
    // together when the screen reader passes keys on in a batch: the letter must not move the selection before
    // the menu has seen the Return.)
    static bool messageEnded(int64_t queued) { return queued >= 0 && desktop_events_waiting() > queued; }

    // The messages that came while the program waited, handled as the one message they were waiting in (up to
    // the first that raises an event; queued -1: all of them).
    static void handleHeldEvents(int64_t queued)
    {
        std::vector<GdkEvent *> held;
        held.swap(gs.heldEvents);
        size_t i = 0;
        for (; i < held.size() && !messageEnded(queued); ++i) {
            gtk_main_do_event(held[i]);
            gdk_event_free(held[i]);
        }
        gs.heldEvents.assign(held.begin() + long(i), held.end());
    }

    // What the X server sent together is one message: one action of the player often arrives as a burst of
    // events (Alt+F4 is a focus change from the window manager's grab and then its close request). Handling the
    // whole burst in one pump call makes its runtime events come out of the next call, as for a single message,
    // and a program that fetches a message at a time takes the close request where it looks for one.
    static void takeTheRestOfTheBurst(int64_t queued)
    {
        for (int i = 0; i < 256 && gs.heldEvents.empty() && !messageEnded(queued); ++i) {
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
        // The screen reader's questions are answered while it waits, as in every other wait.
        const gint64 end = g_get_monotonic_time() + gint64(ACTIVATE_WAIT_MS) * 1000;
        while (!gtk_window_is_active(w) && g_get_monotonic_time() < end)
            turnMainLoopUntil(end);
    }

    bool accessible_ = false;   // a screen reader may be listening (the accessibility bridge is on)
};

} // namespace

std::unique_ptr<DesktopBackend> makeGtkBackend()
{
    return std::make_unique<GtkBackend>();
}
