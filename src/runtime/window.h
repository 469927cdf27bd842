// runtime/window.h — the program's contact with the desktop: numbered windows and their controls (gadgets), the
// runtime event queue and its pump, window shortcuts, and the modal message box.
//
// Windows and gadgets are numbered by the caller (the main window is 0, the speech label is gadget 0). Every call
// accepts numbers that name nothing and then does nothing. Events reach the game only through the pump:
// a control's action becomes a gadget event, a shortcut a menu event, the close box a close-window event; changes
// the program makes itself (setting a text, selecting a list line) raise no event. Main thread only.
//
// Two backends sit behind this header: GTK 3 for the real program (accessible to screen readers through AT-SPI),
// and a headless one in memory for tests of game rules (see window_testing.h).
#pragma once

#include <cstdint>
#include <string>

enum : int64_t {
    EVENT_GADGET = 13100,        // a control reported an action; id = gadget number
    EVENT_MENU = 13101,          // a shortcut fired; id = its command id
    EVENT_CLOSE_WINDOW = 13116,  // the player asked to close a window; id = window number (nothing is destroyed)
};

enum : int64_t {
    MB_OK_ONLY = 0, MB_ERROR_ICON = 0x10, MB_YES_NO = 4,   // messageBox flags (combine the icon with either)
    MB_ANSWER_OK = 1, MB_ANSWER_YES = 6, MB_ANSWER_NO = 7, // messageBox answers
};

enum : int64_t {
    SHORTCUT_SHIFT = 0x10000, SHORTCUT_CONTROL = 0x20000, SHORTCUT_ALT = 0x40000,  // added to a virtual-key code
    VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27,
    COMMAND_NEXT_CONTROL = 64001, COMMAND_PREVIOUS_CONTROL = 64002,  // the Tab defaults; never seen as events
};

bool window_init();                         // brings up the desktop; false (with a message on stderr) without a display
void window_shutdown();                     // lets the screen reader have the lines still waiting (2 s at most),
                                            // then closes every window

int64_t openMainWindow(int64_t window, int64_t x, int64_t y, int64_t innerWidth, int64_t innerHeight,
                       const std::string &title);   // shows and activates it; new controls go into it; 0 on failure
// A further top-level window of its own (not a child of another), resizable, maximized or at a size of the
// desktop's choosing. Shows and activates it; new controls go into it. 0 on failure (the number is in use).
int64_t openWindow(int64_t window, const std::string &title, bool maximized);
// Destroys the window with its controls and shortcuts. When it had the foreground, the window of ours that had
// the foreground when it opened gets it back before this returns (its focus memory is done with by then).
void closeWindow(int64_t window);
void useWindow(int64_t window);             // new controls are created in this window from now on
int64_t currentWindow();
bool windowActive(int64_t window);          // the window is the foreground window
int64_t windowDeactivations(int64_t window);  // how often the window has lost the foreground so far

void addTextLabel(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height, const std::string &text);
void addSpeechLabel(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height);  // label whose every
                                                                            // text change the screen reader announces
void addListBox(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height);
void addTextArea(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height, bool readOnly);  // multi-line,
                                            // scroll bars, a Tab stop; named by the label created just before it
void addButton(int64_t gadget, int64_t x, int64_t y, int64_t width, int64_t height, const std::string &text,
               bool isDefault);             // a push button (a Tab stop); pressing it is a gadget event
void addListItem(int64_t gadget, const std::string &text);
void setListSelection(int64_t gadget, int64_t index);   // 0-based; -1 selects nothing; raises no event
int64_t listSelection(int64_t gadget);                  // 0-based, -1 when nothing is selected
int64_t listCount(int64_t gadget);
void setGadgetText(int64_t gadget, const std::string &text);
std::string gadgetText(int64_t gadget);
void focusGadget(int64_t gadget);           // gives the gadget the keyboard focus (again, even if it has it)
int64_t focusedGadget();                    // gadget with the focus in the current window, -1 when none (the
                                            // active gadget: keys reach only the current, foreground window)
void freeGadget(int64_t gadget);
bool gadgetExists(int64_t gadget);

int64_t pollEvent();                        // next event type, or 0 at once when none is waiting
int64_t waitEvent(int64_t timeoutMs);       // next event type, or 0 when none arrives within the timeout
int64_t waitEventForever();                 // next event type; blocks until one arrives
// sleepMs(sleepFor) and then waitEvent(waitFor), as the two would answer; what comes during the sleep waits for
// the wait, as it does behind a sleep. With nothing coming, the program wakes once, at the wait's end.
int64_t sleepThenWaitEvent(int64_t sleepFor, int64_t waitFor);
int64_t eventId();                          // id of the current event
int64_t eventWindow();                      // window of the current event
int64_t lastEvent();                        // type of the runtime event the latest pump call returned, else 0

void addShortcut(int64_t window, int64_t shortcut, int64_t commandId);
void removeShortcut(int64_t window, int64_t shortcut);  // -1: all, back to the Tab defaults

// The game's rendering area: a square inside a window that shows the board from above, for a sighted companion or
// a player with some sight; nothing in it is needed to play. The screen reader passes over it in silence.
bool openRenderArea(int64_t window, int64_t x, int64_t y, int64_t width, int64_t height);
void clearRenderArea(uint32_t colour);      // background, 0x00BBGGRR; the top byte is ignored

// What the rendering area shows: the board's squares in a row, the player, and the enemy, the item and the copter
// while they are there. Positions are squares from 0 (the left end) to squares - 1; one off the board is shown at
// the nearer end. An empty picture (squares 0) shows the background alone.
struct BoardPicture {
    int64_t squares = 0;       // squares on the board (the highest square + 1); 0: no board
    float player = 0;
    bool enemyShown = false;   // the enemy is on the board (alive)
    float enemy = 0;
    bool itemShown = false;    // an item lies on the board (not taken)
    float item = 0;
    bool copterShown = false;  // the copter flies (drawn above the row)
    float copter = 0;
    bool operator==(const BoardPicture &) const = default;
};
void showBoardPicture(const BoardPicture &picture);   // redrawn only when it differs from the one shown

int64_t messageBox(const std::string &title, const std::string &text, int64_t flags);  // modal; 1, 6 or 7
// A modal question with an edit field and an OK button, centred on the screen, owned by our foreground window; our
// other windows are disabled while it is up. The field starts with defaultText, the caret after its last
// character and nothing selected. Return or OK: true, with the field's text in answer. Escape or the close box:
// false, answer untouched.
bool promptBox(const std::string &title, const std::string &message, const std::string &defaultText,
               std::string &answer);
