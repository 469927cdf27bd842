// brix/store.h — the store, where the player spends money on upgrades during a game (S).
#pragma once

#include <cstdint>
#include <string>

// Shows the store until the player chooses "Exit store"; after every purchase or refused amount it shows again,
// on its first entry. A close request on the window ends the program.
void storeMenu();
// Asks how many units of the entry to buy (offering as many as the money pays for), charges them and applies
// the entry's effect once per unit; an amount the money does not cover, or none, is refused with a message.
void buyItem(const std::string &id, int64_t price);
