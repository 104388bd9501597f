// Korvane start-up: the program's run (app/window/Program.h).
#include "app/window/Program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
