// The store in a game: its entries, and purchases as the player makes them by ear: the offer, the amount typed,
// the money charged, each effect times the amount, the refusal, and the store shown again after each.
#include "brix/game.h"
#include "brix/speech.h"
#include "brix/store.h"
#include "key/scan_codes.h"
#include "menu/audio_menu.h"
#include "runtime/clock.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "support/game_fixture.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

enum : int64_t { VK_END = 0x23, VK_DOWN = 0x28 };
constexpr int64_t MAX = std::numeric_limits<int64_t>::max();

// Everything the store can change.
struct Upgrades {
    int64_t money = 0;
    float health = 0;
    int64_t maxpos = 0, jumptime = 0, copterDamage = 0;
    std::array<int64_t, 7> ammo{}, damage{};
    bool operator==(const Upgrades &) const = default;
};

Upgrades upgradesNow()
{
    Upgrades u{money, Player.health, maxpos, jumptime, Copter.damage, {}, {}};
    for (size_t slot = 1; slot < Weapon.size() && slot < 7; ++slot) {
        u.ammo[slot] = Weapon[slot].ammo;
        u.damage[slot] = Weapon[slot].damage;
    }
    return u;
}

void PrintTo(const Upgrades &u, std::ostream *os)
{
    *os << "money " << u.money << ", health " << u.health << ", maxpos " << u.maxpos << ", jumptime " << u.jumptime
        << ", copter damage " << u.copterDamage << ", ammo";
    for (size_t i = 1; i < 7; ++i)
        *os << ' ' << u.ammo[i];
    *os << ", damage";
    for (size_t i = 1; i < 7; ++i)
        *os << ' ' << u.damage[i];
}

// The store as it is shown, looked at from inside its loop.
struct StoreLook {
    std::string title;
    int64_t selection = -1, lines = 0;
};
std::vector<StoreLook> looks;

void lookAtStore(void *)
{
    looks.push_back({gadgetText(MENU_TITLE_GADGET), listSelection(MENU_LIST_GADGET), listCount(MENU_LIST_GADGET)});
}

class StoreTest : public GameInPlay {
protected:
    void SetUp() override
    {
        GameInPlay::SetUp();
        looks.clear();
    }
    // The player moves down to a line of the store and presses Return on it.
    static void choose(int64_t line)
    {
        headless_post(lookAtStore, nullptr);
        for (int64_t i = 0; i < line; ++i)
            headless_post_key(0, VK_DOWN);
        headless_post_key(0, VK_RETURN);
    }
    static void leave()
    {
        headless_post(lookAtStore, nullptr);
        headless_post_key(0, VK_END);
        headless_post_key(0, VK_RETURN);
    }
};

TEST_F(StoreTest, ListsItsEntriesInOrderWithAWeaponLineForEachWeapon)
{
    leave();
    storeMenu();
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Health (Costs 5 dollars per 5 hp)", "health"},
        {"Maximum Position (Costs 10 dollars per 10 squares)", "maxpos"},
        {"Jump Time (Costs 15 dollars per 250 MS)", "jumptime"},
        {"Gun ammo, costs $15 for 10 ammo", "gunammo"},
        {"Machine Gun ammo, costs $15 for 10 ammo", "macgunammo"},
        {"Taser Charges, costs $20 for 5 charges", "taserammo"},
        {"fists damage, costs $10 for 5 damage", "damage1"},
        {"knife damage, costs $10 for 5 damage", "damage2"},
        {"gun damage, costs $10 for 5 damage", "damage3"},
        {"machine gun damage, costs $10 for 5 damage", "damage4"},
        {"pusher damage, costs $10 for 5 damage", "damage5"},
        {"taser damage, costs $10 for 5 damage", "damage6"},
        {"Copter damage, costs $15 for 5 damage", "copterdamage"},
        {"Exit store", "exit"}};
    ASSERT_EQ(menuItems.size(), entries.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(menuItems[i + 1].text, entries[i].first);
        EXPECT_EQ(menuItems[i + 1].id, entries[i].second);
        EXPECT_EQ(menuItems[i + 1].selectable, 1);
    }
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].title, "Store Menu");
    EXPECT_EQ(looks[0].selection, 0);
    EXPECT_TRUE(headless_prompts().empty());
    EXPECT_FALSE(gadgetExists(MENU_LIST_GADGET));
}

struct PurchaseCase {
    const char *name;
    int64_t money;
    int64_t line;            // the store's line chosen (0: health)
    PromptAnswer answer;     // what the player does at the prompt
    std::string offered;     // the number the prompt offers
    void (*effect)(Upgrades &);   // what the purchase changes; nullptr: refused, nothing changes
};

void PrintTo(const PurchaseCase &c, std::ostream *os)
{
    *os << c.name;
}

class PurchaseTest : public StoreTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(PurchaseTest, ChargesAppliesOrRefusesAndShowsTheStoreAgain)
{
    const PurchaseCase &c = GetParam();
    money = c.money;
    Upgrades expected = upgradesNow();
    if (c.effect)
        c.effect(expected);
    headless_answer_prompts({c.answer});
    choose(c.line);
    leave();
    storeMenu();

    ASSERT_EQ(headless_prompts().size(), 1u);
    EXPECT_EQ(headless_prompts()[0].title, "Amount");
    EXPECT_EQ(headless_prompts()[0].message, "How much?");
    EXPECT_EQ(headless_prompts()[0].defaultText, c.offered);
    EXPECT_EQ(upgradesNow(), expected);
    EXPECT_GE(money, 0);
    if (c.effect) {
        EXPECT_TRUE(headless_message_boxes().empty());
        EXPECT_TRUE(sound_is_playing(Item.getSound)) << "a purchase is heard";
    } else {
        ASSERT_EQ(headless_message_boxes().size(), 1u);
        EXPECT_EQ(headless_message_boxes()[0].title, "error");
        EXPECT_EQ(headless_message_boxes()[0].text, "You can't buy this amount.");
        EXPECT_EQ(headless_message_boxes()[0].flags, MB_ERROR_ICON);
        EXPECT_FALSE(sound_is_playing(Item.getSound));
    }
    // The store came back after the purchase or the refusal, on its first line, in the game's window.
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[1].title, "Store Menu");
    EXPECT_EQ(looks[1].selection, 0);
    EXPECT_EQ(looks[1].lines, 14);
    EXPECT_EQ(currentWindow(), 0);
    EXPECT_FALSE(gadgetExists(MENU_LIST_GADGET));
}

// A typed number too long for 64 bits.
const std::string huge = "\b\b99999999999999999999999999";

INSTANTIATE_TEST_SUITE_P(Cases, PurchaseTest, ::testing::Values(
    PurchaseCase{"health_with_37_dollars_return_at_once", 37, 0, {""}, "7",
                 [](Upgrades &u) { u.money = 2; u.health += 35.0f; }},
    PurchaseCase{"taser_charges_2_with_37_dollars_refused", 37, 5, {"\b2"}, "1", nullptr},
    PurchaseCase{"gun_ammo_2_with_30_dollars", 30, 3, {"\b2"}, "2",
                 [](Upgrades &u) { u.money = 0; u.ammo[3] += 30; }},
    PurchaseCase{"fists_damage_1", 25, 6, {"\b1"}, "2", [](Upgrades &u) { u.money = 15; u.damage[1] += 5; }},
    PurchaseCase{"taser_damage_last_weapon_line", 20, 11, {""}, "2",
                 [](Upgrades &u) { u.money = 0; u.damage[6] += 10; }},
    PurchaseCase{"three_apples_buys_3", 100, 1, {"\b\b3 apples"}, "10",
                 [](Upgrades &u) { u.money = 70; u.maxpos += 30; }},
    PurchaseCase{"jump_time_3", 50, 2, {"\b3"}, "3", [](Upgrades &u) { u.money = 5; u.jumptime += 750; }},
    PurchaseCase{"machine_gun_ammo", 15, 4, {""}, "1", [](Upgrades &u) { u.money = 0; u.ammo[4] += 15; }},
    PurchaseCase{"taser_charges", 41, 5, {"\b2"}, "2", [](Upgrades &u) { u.money = 1; u.ammo[6] += 10; }},
    PurchaseCase{"copter_damage", 45, 12, {"\b2"}, "3",
                 [](Upgrades &u) { u.money = 15; u.copterDamage += 10; }},
    PurchaseCase{"a_digit_typed_after_the_offer_is_too_many", 37, 0, {"2"}, "7", nullptr},
    PurchaseCase{"cancelled", 37, 0, {"", PromptEnd::Cancel}, "7", nullptr},
    PurchaseCase{"zero", 37, 0, {"\b0"}, "7", nullptr},
    PurchaseCase{"negative", 37, 0, {"\b-3"}, "7", nullptr},
    PurchaseCase{"not_a_number", 37, 0, {"\bseven"}, "7", nullptr},
    PurchaseCase{"too_long_for_64_bits", 37, 0, {huge}, "7", nullptr},
    PurchaseCase{"too_long_for_64_bits_negative", 37, 0, {"\b-99999999999999999999999999"}, "7", nullptr},
    PurchaseCase{"less_money_than_one_unit", 4, 0, {""}, "0", nullptr},
    // However much money there is, no upgrade wraps round: it stops at the largest number.
    PurchaseCase{"all_the_money_there_can_be", MAX, 2, {""}, std::to_string(MAX / 15),
                 [](Upgrades &u) { u.money = MAX - MAX / 15 * 15; u.jumptime = MAX; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, ExitLeavesAtOnceAfterManyPurchases)
{
    money = 100;
    headless_answer_prompts({{"\b\b1"}, {"\b\b1"}, {"\b1"}});   // one unit each of the offers
    choose(0);
    choose(0);
    choose(1);
    leave();
    storeMenu();
    // Each offer is all that the money left pays for: 100 / 5, 95 / 5, then 90 / 10.
    ASSERT_EQ(headless_prompts().size(), 3u);
    EXPECT_EQ(headless_prompts()[0].defaultText, "20");
    EXPECT_EQ(headless_prompts()[1].defaultText, "19");
    EXPECT_EQ(headless_prompts()[2].defaultText, "9");
    for (const ShownPrompt &prompt : headless_prompts()) {
        EXPECT_EQ(prompt.title, "Amount");
        EXPECT_EQ(prompt.message, "How much?");
    }
    EXPECT_EQ(money, 100 - 5 - 5 - 10);
    EXPECT_EQ(looks.size(), 4u);
    EXPECT_EQ(headless_pending_messages(), 0);
    frames(2);   // and the game goes on
}

TEST_F(StoreTest, SOpensTheStoreInTheGame)
{
    money = 10;
    headless_answer_prompts({{""}});
    press(KEY_S);
    choose(0);
    leave();
    frames(1);
    release(KEY_S);
    frames(2);
    EXPECT_EQ(money, 0);
    EXPECT_EQ(Player.health, 110.0f);
    ASSERT_EQ(looks.size(), 2u);
}

// The keys the player presses in the store are the store's: once it is left, none of them acts in the game (E
// and Return leave it, Up at the top of the list and Escape do nothing there, and none of them may speak the gun's
// line, jump or end the game afterwards), however quickly they were pressed and let go.
TEST_F(StoreTest, KeysPressedInTheStoreStayThere)
{
    constexpr int64_t KEY_RETURN = 0x1C;
    auto key = [this](int64_t scanCode, int64_t virtualKey, char32_t character) {
        press(scanCode);
        headless_post_key(0, virtualKey, 0, character);
        release(scanCode);
    };
    press(KEY_S);
    headless_post(lookAtStore, nullptr);   // taken by the frame's own fetch
    release(KEY_S);
    key(KEY_UP, 0x26, 0);
    key(KEY_ESCAPE, VK_ESCAPE, 0);
    key(KEY_E, 'E', U'e');
    key(KEY_RETURN, VK_RETURN, 0);
    frames(1);   // S: the store, up to the Return that leaves it
    ASSERT_EQ(looks.size(), 1u);
    const size_t spoken = speechHistory.size();
    frames(5);
    EXPECT_EQ(speechHistory.size(), spoken) << lastSpoken();
    EXPECT_EQ(jumping, 0);
    // The game's keys work as before.
    tap(KEY_E);
    EXPECT_EQ(lastSpoken().substr(0, 11), "gun damage:");
}

// A close request while the store is open ends the program, as it does everywhere in a game.
TEST_F(StoreTest, ACloseRequestInTheStoreEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless_post_close(0);
            storeMenu();
            std::exit(3);   // back in the game: wrong
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
