// runtime/files_testing.h — tests lay out an installation of their own: the program's folder is then theirs.
#pragma once

#include <string>

void files_use_program_folder(const std::string &folder);   // "" goes back to the running program's folder
