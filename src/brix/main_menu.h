// brix/main_menu.h — the menu the game starts into and returns to after every game.
#pragma once

void mainMenu();
bool mainMenuStartsGame();   // the menu until a choice: true for "start game", false for "Exit" or a close request
