// runtime/internal/window_backend.h — what a desktop backend provides to runtime/window.cpp, and the calls through
// which a backend reports what the player did. Private to runtime/window*.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct BoardPicture;

enum class GadgetKind { Label, SpeechLabel, ListBox, TextArea, Button };

// The main window keeps its size and has no frame buttons but the close box; a further window of its own can be
// resized and opens maximized or at a size of the desktop's choosing.
enum class WindowStyle { Fixed, Maximized, Sizable };

enum class PumpMode { Poll, Wait, Forever };

// How a sleep with a wait for a message behind it ended (DesktopBackend::serveThenWait).
enum class WaitOutcome {
    Slept,          // the sleep is over; the wait is the pump's, with waitLeft milliseconds of it left
    NothingCame,    // the sleep and the whole wait passed without a message
    MessageTaken,   // a message came during the wait and has been handled
};

// The window system beneath the runtime. The shared code keeps the model (texts, list lines, selection, focus,
// shortcuts); a backend mirrors it into real widgets and reports the player's actions back.
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    virtual bool init() = 0;
    virtual bool openWindow(int64_t window, int64_t x, int64_t y, int64_t width, int64_t height,
                            const std::string &title, WindowStyle style) = 0;
    virtual void closeWindow(int64_t window) = 0;
    virtual bool isActive(int64_t window) = 0;
    virtual void activate(int64_t window) = 0;   // brings it to the foreground and waits until it has it
    virtual void setWindowEnabled(int64_t window, bool enabled) = 0;
    // option: a text area is read-only, a button is the window's default button. labelGadget: the label that names
    // a list or a text area for the screen reader, -1 for none.
    virtual void createGadget(int64_t gadget, int64_t window, GadgetKind kind, int64_t x, int64_t y, int64_t width,
                              int64_t height, const std::string &text, int64_t labelGadget, bool option) = 0;
    virtual void destroyGadget(int64_t gadget) = 0;
    virtual void setText(int64_t gadget, const std::string &text) = 0;
    // What the player may have changed: the text of an editable text area. False when the backend keeps no text
    // of its own (the shared model's text is then the gadget's).
    virtual bool readText(int64_t gadget, std::string &text) = 0;
    virtual void sayAgain(int64_t gadget) = 0;   // a speech label: the screen reader reads its current line again
    virtual void finishSpeech() = 0;             // the end: lines still on their way to the screen reader get there
    virtual void listAppend(int64_t gadget, const std::string &text) = 0;
    virtual void listSelect(int64_t gadget, int64_t index) = 0;
    virtual void focus(int64_t window, int64_t gadget) = 0;   // gadget -1: the window itself
    // Takes and handles one window-system message; false when none came (at once, or within the timeout).
    virtual bool pump(PumpMode mode, int64_t timeoutMs) = 0;
    // Waits ms, meanwhile answering everything but the window system's messages (the screen reader's questions,
    // timers, redraws); those wait for the next pump call, as they would during a sleep.
    virtual void serve(int64_t ms) = 0;
    // serve(sleepFor) and then pump(Wait, waitFor), with what the two would do. A backend that can tell that
    // nothing came in the sleep lets the wait run on from it without waking at the sleep's end. This one simply
    // sleeps and leaves the whole wait to the pump.
    virtual WaitOutcome serveThenWait(int64_t sleepFor, int64_t waitFor, int64_t &waitLeft);
    virtual bool openRenderArea(int64_t window, int64_t x, int64_t y, int64_t width, int64_t height) = 0;
    virtual void clearRenderArea(uint32_t colour) = 0;
    virtual void showBoardPicture(const BoardPicture &picture) = 0;   // only a picture unlike the one shown
    virtual int64_t messageBox(int64_t owner, const std::string &title, const std::string &text, int64_t flags) = 0;
    virtual bool promptBox(int64_t owner, const std::string &title, const std::string &message,
                           const std::string &defaultText, std::string &answer) = 0;
};

std::unique_ptr<DesktopBackend> makeGtkBackend();
std::unique_ptr<DesktopBackend> makeHeadlessBackend();

// Reports from a backend (all on the main thread, while a message is dispatched).
bool desktop_key(int64_t window, int64_t virtualKey, int64_t modifiers, char32_t character);  // true: consumed
void desktop_raw_key(int64_t window, int64_t hardwareKeycode, bool pressed);
void desktop_close_requested(int64_t window);
void desktop_activation(int64_t window, bool active);
void desktop_list_clicked(int64_t gadget, int64_t index);
void desktop_button_pressed(int64_t gadget);
void desktop_focus_changed(int64_t window, int64_t gadget);
bool desktop_window_enabled(int64_t window);
int64_t desktop_events_waiting();   // runtime events raised and not yet taken by the pump
