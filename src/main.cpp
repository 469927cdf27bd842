// The program's entry point.
#include "brix/startup.h"

int main(int argc, char **argv)
{
    return corvantaMain(argc, argv);
}
