// The updater as the tests run it: the same program as crv-updater, with the publisher's key of the test (from the
// environment) in place of the built-in one, and, when the test says so, a shorter wait for the game to end
// (CRV_TEST_GAME_END_WAIT_MS, in milliseconds).
#include "updater/update_install.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const char *key = std::getenv("CRV_TEST_UPDATE_PUBLIC_KEY");
    const char *wait = std::getenv("CRV_TEST_GAME_END_WAIT_MS");
    const long long waitMs = wait ? std::atoll(wait) : 0;
    return updater_run(key ? key : "", argc, argv, waitMs > 0 ? waitMs : UPDATER_GAME_END_WAIT_MS);
}
