// The updater as the tests run it: the same program as crv-updater, with the publisher's key of the test (from the
// environment) in place of the built-in one.
#include "updater/update_install.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const char *key = std::getenv("CRV_TEST_UPDATE_PUBLIC_KEY");
    return updater_run(key ? key : "", argc, argv);
}
