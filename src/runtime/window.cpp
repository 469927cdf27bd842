// The shared half of the desktop layer: the model of windows and gadgets, the runtime event queue and its pump,
// shortcut tables, list keys, focus memory and the message box's disabling of the other windows. The backend
// (GTK or headless) only mirrors this model into widgets and reports what the player did.
#include "runtime/window.h"

#include "runtime/clock.h"
#include "runtime/internal/clock_wait.h"
#include "runtime/internal/raw_keys.h"
#include "runtime/internal/window_backend.h"
#include "runtime/window_testing.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <vector>

namespace {

struct RuntimeEvent {
    int64_t type = 0, id = 0, window = 0, detail = 0;
    bool operator==(const RuntimeEvent &) const = default;
};

struct Shortcut {
    int64_t key;        // virtual-key code plus modifier bits
    int64_t command;
};

constexpr int64_t NOTHING_REMEMBERED = -2;

struct WindowRec {
    std::vector<Shortcut> shortcuts;
    int64_t focus = -1;        // gadget with the keyboard focus, -1: the window itself
    int64_t rememberedFocus = NOTHING_REMEMBERED;   // what had the focus when the window last lost the foreground
    int64_t deactivations = 0;
    bool enabled = true;
    int64_t opener = -1;       // our window that had the foreground when this one opened
};

struct GadgetRec {
    int64_t window = 0;
    GadgetKind kind = GadgetKind::Label;
    uint64_t order = 0;        // creation order, for Tab
    std::string text;
    std::vector<std::string> lines;
    int64_t selection = -1;
};

// Page Up and Page Down move this many lines in a list.
constexpr int64_t LIST_PAGE = 10;

enum : int64_t {
    VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_UP = 0x26, VK_DOWN = 0x28
};

struct DesktopState {
    std::unique_ptr<DesktopBackend> backend;
    bool headless = false;
    bool started = false;
    std::map<int64_t, WindowRec> windows;
    std::map<int64_t, GadgetRec> gadgets;
    int64_t current = 0;
    uint64_t nextOrder = 1;
    std::deque<RuntimeEvent> queue;
    RuntimeEvent event;          // the current event
    int64_t lastType = 0;
    int programChange = 0;       // > 0 while the program itself sets a control's state
    int64_t lastCreatedLabel = -1;
    RawKeyListener rawKeys = nullptr;
    BoardPicture picture;        // what the rendering area shows
};
DesktopState desk;

struct ProgramChange {
    ProgramChange() { ++desk.programChange; }
    ~ProgramChange() { --desk.programChange; }
};

void raiseEvent(int64_t type, int64_t id, int64_t window)
{
    if (desk.programChange > 0)
        return;
    RuntimeEvent ev{type, id, window, 0};
    if (!desk.queue.empty() && desk.queue.back() == ev)
        return;
    desk.queue.push_back(ev);
}

void defaultShortcuts(WindowRec &w)
{
    w.shortcuts = {{VK_TAB, COMMAND_NEXT_CONTROL}, {VK_TAB | SHORTCUT_SHIFT, COMMAND_PREVIOUS_CONTROL}};
}

GadgetRec *gadgetOf(int64_t gadget)
{
    auto it = desk.gadgets.find(gadget);
    return it == desk.gadgets.end() ? nullptr : &it->second;
}

bool isTabStop(const GadgetRec &g)
{
    return g.kind == GadgetKind::ListBox || g.kind == GadgetKind::TextArea || g.kind == GadgetKind::Button;
}

void setFocus(int64_t window, int64_t gadget)
{
    auto it = desk.windows.find(window);
    if (it == desk.windows.end())
        return;
    it->second.focus = gadget;
    if (desk.backend)
        desk.backend->focus(window, gadget);
}

// Tab and Shift+Tab: among the window's Tab stops in creation order, wrapping at either end. From a label (or
// from nowhere) Tab stays put and Shift+Tab goes to the last Tab stop.
void moveFocus(int64_t window, bool forward)
{
    std::vector<std::pair<uint64_t, int64_t>> stops;
    for (auto &[num, g] : desk.gadgets)
        if (g.window == window && isTabStop(g))
            stops.push_back({g.order, num});
    if (stops.empty())
        return;
    std::sort(stops.begin(), stops.end());
    int64_t focus = desk.windows[window].focus;
    auto at = std::find_if(stops.begin(), stops.end(), [&](auto &s) { return s.second == focus; });
    if (at == stops.end()) {
        if (!forward)
            setFocus(window, stops.back().second);
        return;
    }
    size_t i = size_t(at - stops.begin());
    size_t n = stops.size();
    setFocus(window, stops[forward ? (i + 1) % n : (i + n - 1) % n].second);
}

void selectLine(int64_t gadget, GadgetRec &g, int64_t index)
{
    g.selection = index;
    if (desk.backend) {
        ProgramChange quiet;
        desk.backend->listSelect(gadget, index);
    }
}

char32_t foldCase(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

char32_t firstCharacter(const std::string &s)
{
    if (s.empty())
        return 0;
    unsigned char c = s[0];
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> extra);
    for (int i = 1; i <= extra && i < int(s.size()); ++i)
        cp = (cp << 6) | (s[i] & 0x3F);
    return cp;
}

// The keys of a focused list: arrows, Home, End and the page keys never wrap; a character goes to the next line
// that begins with it. A key that changes nothing raises nothing.
bool listKey(int64_t gadget, GadgetRec &g, int64_t vk, char32_t ch)
{
    int64_t n = int64_t(g.lines.size());
    int64_t sel = g.selection;
    int64_t to = sel;
    switch (vk) {
    case VK_UP: to = sel < 0 ? 0 : std::max<int64_t>(sel - 1, 0); break;
    case VK_DOWN: to = sel < 0 ? 0 : std::min(sel + 1, n - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = sel < 0 ? 0 : std::max<int64_t>(sel - LIST_PAGE, 0); break;
    case VK_NEXT: to = sel < 0 ? 0 : std::min(sel + LIST_PAGE, n - 1); break;
    default:
        if (ch < 32 || ch == 127)
            return false;
        for (int64_t k = 1; k <= n; ++k) {
            int64_t i = ((sel < 0 ? -1 : sel) + k) % n;
            if (foldCase(firstCharacter(g.lines[size_t(i)])) == foldCase(ch)) {
                to = i;
                break;
            }
        }
    }
    if (n == 0)
        return true;
    if (to != sel) {
        selectLine(gadget, g, to);
        raiseEvent(EVENT_GADGET, gadget, g.window);
    }
    return true;
}

int64_t pump(PumpMode mode, int64_t timeoutMs)
{
    desk.event = {};
    desk.lastType = 0;
    if (!desk.queue.empty()) {
        desk.event = desk.queue.front();
        desk.queue.pop_front();
        desk.lastType = desk.event.type;
        return desk.event.type;
    }
    if (!desk.backend)
        return 0;
    // A handled message is reported as 1, a number that is no event type; its events come out of the next call.
    return desk.backend->pump(mode, timeoutMs) ? 1 : 0;
}

} // namespace

// ---- reports from the backend ------------------------------------------------------------------------------

bool desktop_key(int64_t window, int64_t virtualKey, int64_t modifiers, char32_t character)
{
    auto wit = desk.windows.find(window);
    if (wit == desk.windows.end() || !wit->second.enabled)
        return false;
    int64_t key = virtualKey | modifiers;
    for (const Shortcut &s : wit->second.shortcuts) {
        if (s.key != key)
            continue;
        if (s.command == COMMAND_NEXT_CONTROL || s.command == COMMAND_PREVIOUS_CONTROL)
            moveFocus(window, s.command == COMMAND_NEXT_CONTROL);
        else
            raiseEvent(EVENT_MENU, s.command, window);
        return true;
    }
    GadgetRec *g = gadgetOf(wit->second.focus);
    if (!g || g->kind != GadgetKind::ListBox || (modifiers & SHORTCUT_ALT))
        return false;
    if (modifiers & SHORTCUT_CONTROL) {
        // A list has one selected line: Ctrl changes nothing about the keys that move it. (Left to the toolkit,
        // Ctrl+arrows would move a cursor apart from the selection, and Ctrl+Space would empty it.)
        if (virtualKey == VK_SPACE)
            return true;
        bool moves = virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_HOME || virtualKey == VK_END ||
                     virtualKey == VK_PRIOR || virtualKey == VK_NEXT;
        return moves && listKey(wit->second.focus, *g, virtualKey, 0);
    }
    return listKey(wit->second.focus, *g, virtualKey, character);
}

void desktop_raw_key(int64_t window, int64_t hardwareKeycode, bool pressed)
{
    if (desk.rawKeys)
        desk.rawKeys(window, hardwareKeycode, pressed);
}

void desktop_close_requested(int64_t window)
{
    auto it = desk.windows.find(window);
    if (it != desk.windows.end() && it->second.enabled)
        raiseEvent(EVENT_CLOSE_WINDOW, window, window);
}

void desktop_activation(int64_t window, bool active)
{
    auto it = desk.windows.find(window);
    if (it == desk.windows.end())
        return;
    if (!active) {
        it->second.deactivations += 1;
        it->second.rememberedFocus = it->second.focus;
    } else if (it->second.rememberedFocus != NOTHING_REMEMBERED) {
        // Back in the foreground: the control that had the focus gets it again, and the screen reader reads it.
        // A list is read by the screen reader as it takes the focus; the speech label cannot take it, so its line
        // is shown to the screen reader again (the game's history does not see this).
        int64_t gadget = it->second.rememberedFocus;
        setFocus(window, gadget);
        GadgetRec *g = gadgetOf(gadget);
        if (g && g->kind == GadgetKind::SpeechLabel && desk.backend)
            desk.backend->sayAgain(gadget);
    }
}

void desktop_list_clicked(int64_t gadget, int64_t index)
{
    GadgetRec *g = gadgetOf(gadget);
    if (!g || index < 0 || index >= int64_t(g->lines.size()))
        return;
    g->selection = index;
    desk.windows[g->window].focus = gadget;
    raiseEvent(EVENT_GADGET, gadget, g->window);
}

void desktop_button_pressed(int64_t gadget)
{
    GadgetRec *g = gadgetOf(gadget);
    if (g && g->kind == GadgetKind::Button && desktop_window_enabled(g->window))
        raiseEvent(EVENT_GADGET, gadget, g->window);
}

void desktop_focus_changed(int64_t window, int64_t gadget)
{
    auto it = desk.windows.find(window);
    if (it != desk.windows.end())
        it->second.focus = gadget;
}

int64_t desktop_events_waiting()
{
    return int64_t(desk.queue.size());
}

bool desktop_window_enabled(int64_t window)
{
    auto it = desk.windows.find(window);
    return it != desk.windows.end() && it->second.enabled;
}

// ---- the public interface -------------------------------------------------------------------------------------

// Every wait of the program keeps the desktop served: the screen reader asks 60 to 100 questions to read one
// line, one at a time, and a question that comes during a plain sleep waits for its end.
static void serveWhileWaiting(int64_t ms)
{
    if (desk.backend)
        desk.backend->serve(ms);
}

bool window_init()
{
    if (desk.started)
        return true;
    if (!desk.backend)
        desk.backend = desk.headless ? makeHeadlessBackend() : makeGtkBackend();
    if (!desk.backend->init()) {
        desk.backend.reset();
        return false;
    }
    desk.started = true;
    if (!desk.headless)
        clock_set_waiter(serveWhileWaiting);
    return true;
}

void window_shutdown()
{
    if (desk.backend)
        desk.backend->finishSpeech();
    std::vector<int64_t> open;
    for (auto &[num, w] : desk.windows)
        open.push_back(num);
    for (int64_t w : open)
        closeWindow(w);
    desk.queue.clear();
}

// Our window in the foreground, -1 when none of ours has it.
static int64_t foregroundWindow()
{
    int64_t active = -1;
    for (auto &[num, w] : desk.windows)
        if (desk.backend->isActive(num))
            active = num;
    return active;
}

static int64_t openAnyWindow(int64_t window, int64_t x, int64_t y, int64_t width, int64_t height,
                             const std::string &title, WindowStyle style)
{
    if (!desk.backend || desk.windows.count(window) || window < 0)
        return 0;
    int64_t opener = foregroundWindow();
    if (!desk.backend->openWindow(window, x, y, width, height, title, style))
        return 0;
    WindowRec &w = desk.windows[window];
    defaultShortcuts(w);
    w.opener = opener;
    desk.current = window;
    return window + 1;
}

int64_t openMainWindow(int64_t window, int64_t x, int64_t y, int64_t innerWidth, int64_t innerHeight,
                       const std::string &title)
{
    return openAnyWindow(window, x, y, innerWidth, innerHeight, title, WindowStyle::Fixed);
}

// The size a further window has when it is not maximized (the desktop places it).
constexpr int64_t OWN_WINDOW_WIDTH = 640, OWN_WINDOW_HEIGHT = 480;

int64_t openWindow(int64_t window, const std::string &title, bool maximized)
{
    return openAnyWindow(window, 0, 0, OWN_WINDOW_WIDTH, OWN_WINDOW_HEIGHT, title,
                         maximized ? WindowStyle::Maximized : WindowStyle::Sizable);
}

void closeWindow(int64_t window)
{
    auto it = desk.windows.find(window);
    if (it == desk.windows.end())
        return;
    for (auto g = desk.gadgets.begin(); g != desk.gadgets.end();)
        g = g->second.window == window ? desk.gadgets.erase(g) : std::next(g);
    int64_t opener = it->second.opener;
    desk.windows.erase(it);
    if (!desk.backend)
        return;
    bool hadForeground = desk.backend->isActive(window);
    desk.backend->closeWindow(window);
    // The player goes on in the window this one came from: it has the foreground (and the keyboard) back before
    // the program does anything more, as after a message box.
    if (hadForeground && desk.windows.count(opener))
        desk.backend->activate(opener);
}

void useWindow(int64_t window)
{
    if (desk.windows.count(window))
        desk.current = window;
}

int64_t windowDeactivations(int64_t window)
{
    auto it = desk.windows.find(window);
    return it == desk.windows.end() ? 0 : it->second.deactivations;
}

int64_t currentWindow()
{
    return desk.current;
}

bool windowActive(int64_t window)
{
    return desk.backend && desk.windows.count(window) && desk.backend->isActive(window);
}

static void addGadget(int64_t gadget, GadgetKind kind, int64_t x, int64_t y, int64_t width, int64_t height,
                      const std::string &text, bool option = false)
{
    if (!desk.backend || !desk.windows.count(desk.current) || gadget < 0)
        return;
    freeGadget(gadget);
    GadgetRec g;
    g.window = desk.current;
    g.kind = kind;
    g.order = desk.nextOrder++;
    g.text = text;
    // A list or a text area takes the label created just before it as its name, as the screen reader expects.
    int64_t label = -1;
    if ((kind == GadgetKind::ListBox || kind == GadgetKind::TextArea) && desk.lastCreatedLabel >= 0) {
        GadgetRec *l = gadgetOf(desk.lastCreatedLabel);
        if (l && l->window == desk.current && l->order + 1 == g.order)
            label = desk.lastCreatedLabel;
    }
    desk.gadgets[gadget] = g;
    desk.lastCreatedLabel = kind == GadgetKind::Label ? gadget : -1;
    ProgramChange quiet;
    desk.backend->createGadget(gadget, desk.current, kind, x, y, width, height, text, label, option);
}

void addTextLabel(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height, const std::string &text)
{
    addGadget(gadget, GadgetKind::Label, x, y, width, height, text);
}

void addSpeechLabel(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height)
{
    addGadget(gadget, GadgetKind::SpeechLabel, x, y, width, height, "");
}

void addListBox(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height)
{
    addGadget(gadget, GadgetKind::ListBox, x, y, width, height, "");
}

void addTextArea(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height, bool readOnly)
{
    addGadget(gadget, GadgetKind::TextArea, x, y, width, height, "", readOnly);
}

void addButton(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height, const std::string &text,
               bool isDefault)
{
    addGadget(gadget, GadgetKind::Button, x, y, width, height, text, isDefault);
}

void addListItem(int64_t gadget, const std::string &text)
{
    GadgetRec *g = gadgetOf(gadget);
    if (!g || g->kind != GadgetKind::ListBox)
        return;
    g->lines.push_back(text);
    ProgramChange quiet;
    desk.backend->listAppend(gadget, text);
}

void setListSelection(int64_t gadget, int64_t index)
{
    GadgetRec *g = gadgetOf(gadget);
    if (!g || g->kind != GadgetKind::ListBox || index < -1 || index >= int64_t(g->lines.size()))
        return;
    selectLine(gadget, *g, index);
}

int64_t listSelection(int64_t gadget)
{
    GadgetRec *g = gadgetOf(gadget);
    return g && g->kind == GadgetKind::ListBox ? g->selection : -1;
}

int64_t listCount(int64_t gadget)
{
    GadgetRec *g = gadgetOf(gadget);
    return g && g->kind == GadgetKind::ListBox ? int64_t(g->lines.size()) : 0;
}

void setGadgetText(int64_t gadget, const std::string &text)
{
    GadgetRec *g = gadgetOf(gadget);
    if (!g)
        return;
    g->text = text;
    ProgramChange quiet;
    desk.backend->setText(gadget, text);
}

std::string gadgetText(int64_t gadget)
{
    GadgetRec *g = gadgetOf(gadget);
    if (!g)
        return std::string();
    std::string typed;
    if (g->kind == GadgetKind::TextArea && desk.backend->readText(gadget, typed))
        g->text = typed;
    return g->text;
}

void focusGadget(int64_t gadget)
{
    GadgetRec *g = gadgetOf(gadget);
    if (!g)
        return;
    ProgramChange quiet;
    setFocus(g->window, gadget);
}

int64_t focusedGadget()
{
    auto it = desk.windows.find(desk.current);
    return it == desk.windows.end() ? -1 : it->second.focus;
}

void freeGadget(int64_t gadget)
{
    auto it = desk.gadgets.find(gadget);
    if (it == desk.gadgets.end())
        return;
    auto w = desk.windows.find(it->second.window);
    if (w != desk.windows.end()) {
        if (w->second.focus == gadget)
            w->second.focus = -1;
        if (w->second.rememberedFocus == gadget)
            w->second.rememberedFocus = -1;
    }
    desk.gadgets.erase(it);
    if (desk.lastCreatedLabel == gadget)
        desk.lastCreatedLabel = -1;
    ProgramChange quiet;
    desk.backend->destroyGadget(gadget);
}

bool gadgetExists(int64_t gadget)
{
    return gadgetOf(gadget) != nullptr;
}

int64_t pollEvent()
{
    return pump(PumpMode::Poll, 0);
}

int64_t waitEvent(int64_t timeoutMs)
{
    return pump(PumpMode::Wait, std::max<int64_t>(timeoutMs, 0));
}

int64_t waitEventForever()
{
    return pump(PumpMode::Forever, 0);
}

int64_t sleepThenWaitEvent(int64_t sleepFor, int64_t waitFor)
{
    waitFor = std::max<int64_t>(waitFor, 0);
    if (!desk.backend || clock_is_fake()) {
        sleepMs(sleepFor);
        return waitEvent(waitFor);
    }
    int64_t waitLeft = waitFor;
    WaitOutcome outcome = desk.backend->serveThenWait(std::max<int64_t>(sleepFor, 0), waitFor, waitLeft);
    if (outcome == WaitOutcome::Slept)
        return pump(PumpMode::Wait, waitLeft);
    desk.event = {};
    desk.lastType = 0;
    // A message handled in the wait is reported as pump reports it; its events come out of the next call.
    return outcome == WaitOutcome::MessageTaken ? 1 : 0;
}

WaitOutcome DesktopBackend::serveThenWait(int64_t sleepFor, int64_t waitFor, int64_t &waitLeft)
{
    sleepMs(sleepFor);
    waitLeft = waitFor;
    return WaitOutcome::Slept;
}

int64_t eventId()
{
    return desk.event.id;
}

int64_t eventWindow()
{
    return desk.event.window;
}

int64_t lastEvent()
{
    return desk.lastType;
}

void addShortcut(int64_t window, int64_t shortcut, int64_t commandId)
{
    auto it = desk.windows.find(window);
    if (it == desk.windows.end())
        return;
    for (Shortcut &s : it->second.shortcuts) {
        if (s.key == shortcut) {
            s.command = commandId;
            return;
        }
    }
    it->second.shortcuts.push_back({shortcut, commandId});
}

void removeShortcut(int64_t window, int64_t shortcut)
{
    auto it = desk.windows.find(window);
    if (it == desk.windows.end())
        return;
    auto &list = it->second.shortcuts;
    if (shortcut == -1) {
        defaultShortcuts(it->second);
        return;
    }
    // Tab and Shift+Tab cannot be lost: removing them brings back their focus commands.
    if (shortcut == VK_TAB || shortcut == (VK_TAB | SHORTCUT_SHIFT)) {
        addShortcut(window, shortcut, shortcut == VK_TAB ? COMMAND_NEXT_CONTROL : COMMAND_PREVIOUS_CONTROL);
        return;
    }
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Shortcut &s) { return s.key == shortcut; }),
               list.end());
}

bool openRenderArea(int64_t window, int64_t x, int64_t y, int64_t width, int64_t height)
{
    if (!desk.backend || !desk.windows.count(window) || !desk.backend->openRenderArea(window, x, y, width, height))
        return false;
    desk.picture = BoardPicture{};   // a new area starts empty
    return true;
}

void clearRenderArea(uint32_t colour)
{
    if (desk.backend)
        desk.backend->clearRenderArea(colour & 0xFFFFFF);
}

// The game hands its picture over every frame; most frames nothing has moved, and nothing is redrawn.
void showBoardPicture(const BoardPicture &picture)
{
    if (!desk.backend || picture == desk.picture)
        return;
    desk.picture = picture;
    desk.backend->showBoardPicture(picture);
}

void window_set_raw_key_listener(RawKeyListener listener)
{
    desk.rawKeys = listener;
}

// While a modal box is up, every window of the program but the one it belongs to (its owner: the foreground
// window if it is ours) is disabled.
class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(int64_t owner)
    {
        for (auto &[num, w] : desk.windows) {
            if (num != owner && w.enabled) {
                w.enabled = false;
                desk.backend->setWindowEnabled(num, false);
                disabled_.push_back(num);
            }
        }
    }
    ~OtherWindowsDisabled()
    {
        for (int64_t num : disabled_) {
            auto it = desk.windows.find(num);
            if (it != desk.windows.end()) {
                it->second.enabled = true;
                desk.backend->setWindowEnabled(num, true);
            }
        }
    }
    OtherWindowsDisabled(const OtherWindowsDisabled &) = delete;
    OtherWindowsDisabled &operator=(const OtherWindowsDisabled &) = delete;

private:
    std::vector<int64_t> disabled_;
};

int64_t messageBox(const std::string &title, const std::string &text, int64_t flags)
{
    if (!desk.backend)
        return (flags & MB_YES_NO) ? MB_ANSWER_NO : MB_ANSWER_OK;
    int64_t owner = foregroundWindow();
    OtherWindowsDisabled others(owner);
    return desk.backend->messageBox(owner, title, text, flags);
}

bool promptBox(const std::string &title, const std::string &message, const std::string &defaultText,
               std::string &answer)
{
    if (!desk.backend)
        return false;
    int64_t owner = foregroundWindow();
    OtherWindowsDisabled others(owner);
    return desk.backend->promptBox(owner, title, message, defaultText, answer);
}

// ---- the headless desktop for tests -------------------------------------------------------------------------

void window_use_headless()
{
    clock_set_waiter(nullptr);
    window_shutdown();
    RawKeyListener keys = desk.rawKeys;
    desk = DesktopState{};
    desk.headless = true;
    desk.rawKeys = keys;
}

bool headless_window_enabled(int64_t window)
{
    return desktop_window_enabled(window);
}
