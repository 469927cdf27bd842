// key/key_once.h — "pressed once": true at the first read a key is down, then not again until it has come up.
#pragma once

#include <cstdint>

void createKeyLatchTable();             // start-up: every key unlatched
int64_t keyPressedOnce(int64_t code);   // 1 exactly once per press
