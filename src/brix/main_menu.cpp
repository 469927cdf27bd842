#include "brix/main_menu.h"

#include "runtime/window.h"

// Until the menu has its entries, the program waits on its window and leaves on a close request.
void mainMenu()
{
    while (true) {
        waitEventForever();
        if (lastEvent() == EVENT_CLOSE_WINDOW)
            return;
    }
}
