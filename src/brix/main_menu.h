// brix/main_menu.h — the menu the game starts into and returns to after every game.
#pragma once

void mainMenu();
bool mainMenuStartsGame();   // the menu once: true when "start game" was chosen
