#include "brix/startup.h"

#include <cstdlib>

int corvantaMain(int, char **)
{
    endProgram();
}

void endProgram()
{
    std::exit(0);
}
