// brix/update_check.h — asks the project server whether a newer version exists.
#pragma once

#include <cstdint>

void checkForUpdate(int64_t quiet);
