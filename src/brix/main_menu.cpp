// The main menu: the program's home between games.
#include "brix/main_menu.h"

#include "brix/game.h"
#include "brix/learn_sounds.h"
#include "brix/startup.h"
#include "menu/audio_menu.h"
#include "runtime/clock.h"
#include "runtime/window.h"
#include "structs/game_state.h"
#include "time/duration_text.h"

// The main menu until the player starts a game (true) or leaves by "Exit" or a close request (false). "learn sounds"
// opens the sounds' menu, whose "back" comes here again.
bool mainMenuStartsGame()
{
    while (true) {
        clearMenu();
        addMenuItem("start game", "start", 1);
        addMenuItem("learn sounds", "learn", 1);
        addMenuItem("You've been playing for a total of " + durationText(double(playtime)) + "!", "", 0);
        addMenuItem("CRV has been run a total of " + std::to_string(runs) + " times on this platform!", "", 0);
        addMenuItem("Exit", "exit", 1);
        int64_t choice = runMenu("Main Menu", "menuclick.ogg", "menuenter.ogg", "menumusic.ogg");
        if (menuItems[size_t(choice)].id == "learn") {
            learnSoundsMenu();
            continue;
        }
        return menuItems[size_t(choice)].id == "start";
    }
}

// The program's home. A game that ends comes back here: the menu is shown again by this loop rather than by a
// new call from inside the game, so playing many games does not deepen the call stack.
void mainMenu()
{
    while (true) {
        if (!mainMenuStartsGame())
            endProgram();   // "Exit", or a close request on the window
        sleepMs(200);
        runGame();
    }
}
