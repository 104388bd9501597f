#pragma once
// The folder of the program's data files (settings files, colour and class
// files, entry lists, pictures), always ending with the path separator once
// the start-up has set it. Empty means the current folder.

#include <string>

extern std::string DataFolder;
