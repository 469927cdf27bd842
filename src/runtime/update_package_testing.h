// runtime/update_package_testing.h — tests give the game a publisher's key of their own and an installation folder
// other than the test program's.
#pragma once

#include <string>

void update_package_use_public_key(const std::string &publicKeyHex);   // in place of the built-in key
void update_package_use_installation(const std::string &folder);       // "" goes back to the program's folder
