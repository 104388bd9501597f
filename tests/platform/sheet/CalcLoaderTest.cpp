// What the loader says is missing when the Calc link cannot be used: the
// driver module the build left out, or Calc itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/sheet/CalcLoader.h"

namespace {

namespace fs = std::filesystem;

TEST(CalcLoaderTest, TheReasonNamesWhatIsMissing) {
  const fs::path Folder = fs::temp_directory_path() / ("korvane-calc-loader-" + std::to_string(getpid()));
  fs::create_directories(Folder);
  struct TCase {
    const char* What;
    bool Module;
    const char* Program;
    bool Available;
    const char* Said;  // a part of the reason
  } Cases[] = {
      {"no module", false, "sh", false, "was not built: the program was built without the LibreOffice SDK"},
      {"no Calc", true, "korvane-no-such-soffice", false, "(korvane-no-such-soffice) was not found on the PATH"},
      {"both there", true, "sh", true, ""},
  };
  for (const TCase& C : Cases) {
    std::error_code E;
    fs::remove(Folder / "libkorvane_calc.so", E);
    if (C.Module) std::ofstream(Folder / "libkorvane_calc.so") << "x";
    SetCalcModuleFolder(Folder.string());
    TCalcOptions O;
    O.Program = C.Program;
    std::string Why;
    EXPECT_EQ(CalcAvailable(O, Why), C.Available) << C.What;
    if (*C.Said) {
      EXPECT_NE(Why.find(C.Said), std::string::npos) << C.What << ": " << Why;
    }
    if (!C.Module) {
      EXPECT_NE(Why.find((Folder / "libkorvane_calc.so").string()), std::string::npos) << Why;
    }
  }
  SetCalcModuleFolder("");
  std::error_code E;
  fs::remove_all(Folder, E);
}

}  // namespace
