// crv-updater: started by the game when the player accepts an update; installs it and starts the game again.
#include "updater/update_install.h"

int main(int argc, char **argv)
{
    return updater_run(CRV_UPDATE_PUBLIC_KEY, argc, argv);
}
