// menu/audio_menu.h — the list menu every choice outside the game goes through: a real list control that the screen
// reader reads (its title and each entry as the selection moves), with a click on every move, a select sound on
// Return and, for the main menu, music. Fill menuItems with clearMenu / addMenuItem, run it, read the chosen entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MenuItem {
    std::string id;           // what the caller tests after the menu returns; never shown
    std::string text;         // the line the player hears
    int64_t selectable = 0;   // 1: Return chooses it; anything else: an information line
};

// Index 0 is never filled; the entries are at 1..N in the order added and stay until the next clearMenu.
extern std::vector<MenuItem> menuItems;

constexpr int64_t MENU_LIST_GADGET = 10;
constexpr int64_t MENU_TITLE_GADGET = 11;

void clearMenu();
void addMenuItem(const std::string &text, const std::string &id, int64_t selectable);   // text first, then id
// Called with the selected entry (1..N) as the menu opens on its first entry and at every move, after the move
// sound: what the entry has to say beyond its text.
using MenuMoveHandler = void (*)(int64_t entry);

// Shows the menu until Return on a selectable entry (its index, 1..N) or a close request on the window (0).
// The sounds are entry names in the sound data; empty means none.
int64_t runMenu(const std::string &title, const std::string &moveSound, const std::string &selectSound,
                const std::string &music, MenuMoveHandler onMove = nullptr);
