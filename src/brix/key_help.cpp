// The key help: every key of the game and what it does.
#include "brix/key_help.h"

#include "progtools/text_window.h"
#include "runtime/window.h"

// The table is built once, on the first call, and the same vector is handed back by reference each
// time after; its entries point at string literals, so they stay valid for the whole run.
const std::vector<KeyHelpLine> &keyHelpLines()
{
    static const std::vector<KeyHelpLine> lines = {
        {"Left or J, Right or L (hold)", "walk one square at a time; the end of the board is a wall"},
        {"Up or I", "jump (steps in the air are faster and silent)"},
        {"C", "where you are: \"5 of 40\""},
        {"1 to 6", "wield the fists, the knife, the gun, the machine gun, the pusher or the taser: the game says its "
                   "name"},
        {"Space", "fire the weapon in your hand: once per press, the machine gun as long as you hold it"},
        {"A", "the rounds left in your weapon (the fists, the knife and the pusher need none)"},
        {"Q, W, E, R, T", "the damage and range of the fists, knife, gun, machine gun and pusher (and the pusher's "
                          "push)"},
        {"7", "launch your copter above you, or land it"},
        {"Y", "the copter's damage, its speed (ms per move; 0 before its first flight) and its range"},
        {"H", "your health; Shift+H: the enemy's health and level"},
        {"M", "your money"},
        {"S", "the store: spend your money on upgrades"},
        {"K", "the enemies you have killed since the program started"},
        {"Shift+T", "the time since the program started, pauses left out"},
        {"F1, F2, F3, F4", "the enemy's speed, the enemy's and the item's spawn times, your jump time"},
        {"F5", "the speech history: every line the game has said, as a menu (Return leaves it)"},
        {"F6", "your total play time"},
        {"F7, F8", "every sound of the game softer or louder together, in steps of 10 from 0 to 100: \"Volume 70\" "
                   "(kept for the next run)"},
        {"F12", "every key and what it does, one a line, in a window of its own (\"Corvanta keys\"); "
                "Return or Escape closes it and the game goes on"},
        {"P", "pause: the game and its sounds hold still (\"Paused\"); P again goes on where it was (\"Resumed\"); the "
              "play time counts only the time played"},
        {"Page Up, Page Down", "the ambience louder or softer"},
        {"Escape", "leave the game (your play time is saved) and go back to the main menu"},
    };
    return lines;
}

std::string keyHelpText()
{
    std::string text;
    // Each entry becomes one line of the form "keys: action", in the table's order.
    for (const KeyHelpLine &line : keyHelpLines()) {
        // The line break goes only between entries: the text has no trailing newline, and an empty
        // table gives an empty string. With two entries A and B the result is "A keys: A action\nB
        // keys: B action".
        if (!text.empty())
            text += '\n';
        // The keys are turned into a std::string first, so the + joins strings; two char pointers
        // cannot be added.
        text += std::string(line.keys) + ": " + line.action;
    }
    return text;
}

void showKeyHelp()
{
    // The whole table is built afresh for each showing, from the same static lines.
    textWindow("Corvanta keys", "Corvanta keys", keyHelpText(), "Close");
    useWindow(0);   // the game's own window again
}
