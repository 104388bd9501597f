#pragma once
// The folders tests and benchmarks read from, as the build was configured:
// the source folder, the build folder, the recorded feeds and the program's
// own folder. They come from one generated source of the build folder
// instead of the compile commands, so that every test source compiles with
// the same command in every clone of a commit and the compiler cache serves
// the clones alike.
const char* KorvaneSourceDir();
const char* KorvaneBinaryDir();
const char* KorvaneFeedsDir();
// The folder the build puts the program and its Calc module in.
const char* KorvaneProgramFolder();
// A file of the build folder named by its path inside it ("tests/helper"),
// as an absolute path that lives as long as the program.
const char* KorvaneBuildPath(const char* Relative);

#define KORVANE_SOURCE_DIR KorvaneSourceDir()
#define KORVANE_BINARY_DIR KorvaneBinaryDir()
#define KORVANE_FEEDS_DIR KorvaneFeedsDir()
