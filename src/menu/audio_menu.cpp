// The audio menu: a list the screen reader reads, with its own music, move click and select chime.
#include "menu/audio_menu.h"

#include "runtime/keyboard.h"
#include "runtime/window.h"
#include "sound/game_sound.h"

std::vector<MenuItem> menuItems(1);

// Select sounds play on to their end after their menu has closed; each is freed by a later menu once it is silent.
static std::vector<GameSound> closedMenuSelectSounds;

static void freeSilentSelectSounds()
{
    auto &list = closedMenuSelectSounds;
    for (auto it = list.begin(); it != list.end();) {
        if (sound_is_playing(*it)) {
            ++it;
        } else {
            sound_free(*it);
            it = list.erase(it);
        }
    }
}

void clearMenu()
{
    menuItems.assign(1, MenuItem{});
}

void addMenuItem(const std::string &text, const std::string &id, int64_t selectable)
{
    menuItems.push_back(MenuItem{id, text, selectable});
}

int64_t runMenu(const std::string &title, const std::string &moveSound, const std::string &selectSound,
                const std::string &music, MenuMoveHandler onMove)
{
    GameSound musicSound, moveClick, selectClick;
    freeSilentSelectSounds();
    // The music starts before the controls appear, quietly under the speech from its very first sample: its
    // volume is set before it plays.
    if (!music.empty()) {
        sound_load(musicSound, music, 1);
        sound_set_volume(musicSound, 20);
        sound_play(musicSound);
    }
    if (!moveSound.empty())
        sound_load(moveClick, moveSound, 0);
    if (!selectSound.empty())
        sound_load(selectClick, selectSound, 0);

    // The title label comes right before the list, so the screen reader reads it as the list's name.
    addTextLabel(MENU_TITLE_GADGET, 0, 15, 200, 20, title);
    addListBox(MENU_LIST_GADGET, 0, 15, 200, 20);
    focusGadget(MENU_LIST_GADGET);
    for (size_t i = 1; i < menuItems.size(); ++i)
        addListItem(MENU_LIST_GADGET, menuItems[i].text);
    setListSelection(MENU_LIST_GADGET, 0);   // raises no event: no click on opening
    addShortcut(0, VK_RETURN, 0);
    if (onMove && menuItems.size() > 1)
        onMove(1);

    int64_t chosen = -1;
    while (chosen < 0) {
        int64_t type = pollEvent();
        if (type == 0) {
            // Nothing is timed here: sleep until the window system has something for us.
            waitEventForever();
            continue;
        }
        if (type == EVENT_GADGET && eventId() == MENU_LIST_GADGET) {
            if (!moveSound.empty())
                sound_play(moveClick);
            if (onMove)
                onMove(listSelection(MENU_LIST_GADGET) + 1);
        } else if (type == EVENT_MENU && eventId() == 0) {
            int64_t sel = listSelection(MENU_LIST_GADGET) + 1;
            if (!selectSound.empty())
                sound_play(selectClick);
            if (sel < int64_t(menuItems.size()) && menuItems[size_t(sel)].selectable == 1)
                chosen = sel;
        }
        if (lastEvent() == EVENT_CLOSE_WINDOW)
            chosen = 0;
    }

    freeGadget(MENU_TITLE_GADGET);
    freeGadget(MENU_LIST_GADGET);
    if (!music.empty()) {
        sound_stop(musicSound);
        sound_free(musicSound);
    }
    if (!moveSound.empty()) {
        sound_stop(moveClick);
        sound_free(moveClick);
    }
    if (!selectSound.empty())
        closedMenuSelectSounds.push_back(selectClick);
    removeShortcut(0, VK_RETURN);
    // The keys pressed to move through the menu and choose were the menu's: the game does not take them as its
    // own afterwards (E and Return to leave the store must not speak the gun's line, Up must not jump).
    keyboard_forget_keys();
    return chosen;
}
