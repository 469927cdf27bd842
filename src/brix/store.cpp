// The store: upgrades bought with the money kills pay, a number of units at a time.
#include "brix/store.h"

#include "brix/startup.h"
#include "menu/audio_menu.h"
#include "progtools/input_prompt.h"
#include "progtools/parse_integer.h"
#include "runtime/window.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"

#include <limits>

namespace {

constexpr size_t GUN_SLOT = 3, MACHINE_GUN_SLOT = 4, TASER_SLOT = 6;

// An upgrade no purchase can push past the largest whole number: a value that would pass it stays there.
void raise(int64_t &value, int64_t units, int64_t perUnit)
{
    int64_t added = 0;
    if (__builtin_mul_overflow(units, perUnit, &added) || __builtin_add_overflow(value, added, &value))
        value = std::numeric_limits<int64_t>::max();
}

// The price of one unit of an entry, 0 for an entry that sells nothing ("exit").
int64_t priceOf(const std::string &id)
{
    static const struct {
        const char *id;
        int64_t price;
    } prices[] = {{"health", 5},    {"maxpos", 10},     {"jumptime", 15},     {"gunammo", 15},
                  {"macgunammo", 15}, {"taserammo", 20}, {"copterdamage", 15}};
    for (const auto &p : prices)
        if (id == p.id)
            return p.price;
    for (size_t slot = 1; slot < Weapon.size(); ++slot)
        if (id == "damage" + std::to_string(slot))
            return 10;
    return 0;
}

void raiseWeapon(size_t slot, int64_t WeaponRecord::*field, int64_t units, int64_t perUnit)
{
    if (slot < Weapon.size())
        raise(Weapon[slot].*field, units, perUnit);
}

// Each unit's effect. A unit of gun or machine-gun ammunition is 15 rounds, although the store says 10.
void applyUnits(const std::string &id, int64_t units)
{
    if (id == "health")
        Player.health += float(double(units) * 5.0);
    else if (id == "maxpos")
        raise(maxpos, units, 10);
    else if (id == "jumptime")
        raise(jumptime, units, 250);
    else if (id == "gunammo")
        raiseWeapon(GUN_SLOT, &WeaponRecord::ammo, units, 15);
    else if (id == "macgunammo")
        raiseWeapon(MACHINE_GUN_SLOT, &WeaponRecord::ammo, units, 15);
    else if (id == "taserammo")
        raiseWeapon(TASER_SLOT, &WeaponRecord::ammo, units, 5);
    else if (id == "copterdamage")
        raise(Copter.damage, units, 5);
    else
        for (size_t slot = 1; slot < Weapon.size(); ++slot)
            if (id == "damage" + std::to_string(slot))
                raiseWeapon(slot, &WeaponRecord::damage, units, 5);
}

void addStoreEntries()
{
    clearMenu();
    addMenuItem("Health (Costs 5 dollars per 5 hp)", "health", 1);
    addMenuItem("Maximum Position (Costs 10 dollars per 10 squares)", "maxpos", 1);
    addMenuItem("Jump Time (Costs 15 dollars per 250 MS)", "jumptime", 1);
    addMenuItem("Gun ammo, costs $15 for 10 ammo", "gunammo", 1);
    addMenuItem("Machine Gun ammo, costs $15 for 10 ammo", "macgunammo", 1);
    addMenuItem("Taser Charges, costs $20 for 5 charges", "taserammo", 1);
    for (size_t slot = 1; slot < Weapon.size(); ++slot)
        addMenuItem(Weapon[slot].name + " damage, costs $10 for 5 damage", "damage" + std::to_string(slot), 1);
    addMenuItem("Copter damage, costs $15 for 5 damage", "copterdamage", 1);
    addMenuItem("Exit store", "exit", 1);
}

} // namespace

// The store is shown again by this loop after every purchase, rather than by a new call from inside the purchase,
// so that buying many times does not deepen the call stack.
void storeMenu()
{
    while (true) {
        addStoreEntries();
        int64_t choice = runMenu("Store Menu", "menuclick.ogg", "menuenter.ogg", "");
        if (choice == 0)
            endProgram();   // a close request ends the program, as everywhere in a game
        const std::string id = menuItems[size_t(choice)].id;
        int64_t price = priceOf(id);
        if (price == 0)
            return;   // "Exit store"
        buyItem(id, price);
    }
}

void buyItem(const std::string &id, int64_t price)
{
    if (price <= 0)
        return;
    // Return at once buys as many as the money pays for; typed digits go after that number.
    int64_t most = money / price;
    int64_t amount = parseInteger(inputPrompt("Amount", "How much?", std::to_string(most)));
    if (amount > most || amount <= 0) {
        messageBox("error", "You can't buy this amount.", MB_OK_ONLY | MB_ERROR_ICON);
    } else {
        money -= amount * price;   // amount <= money / price: never below 0
        sound_play(Item.getSound);
        applyUnits(id, amount);
    }
    // The prompt and the message box were windows of their own: the store's controls go into the game's window.
    useWindow(0);
}
