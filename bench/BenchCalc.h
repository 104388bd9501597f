#pragma once
// A headless Calc for the spreadsheet benchmarks: started on a pipe of its
// own with a profile in a temporary folder, a one-sheet workbook opened in
// it; Close ends that Calc (run it from main, before the program's statics
// go).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/sheet/CalcLoader.h"
#include "tests/support/TestPaths.h"

struct TBenchCalc {
  explicit TBenchCalc(std::string Name) : Name(std::move(Name)) {}
  std::string Name;  // the pipe, folder and workbook name
  std::filesystem::path Folder;
  int32_t Group = 0;
  std::unique_ptr<ISpreadsheet> Calc;
  std::shared_ptr<IWorkbook> Book;
  std::shared_ptr<ISheet> Sheet;  // the workbook's first sheet
  std::string Why;

  bool Ready() {
    if (Sheet) return true;
    if (!Why.empty()) return false;
    SetCalcModuleFolder(KorvaneProgramFolder());
    const std::string Tag = "korvane-" + Name + "-bench-" + std::to_string(getpid());
    Folder = std::filesystem::temp_directory_path() / Tag;
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / (Name + ".csv")) << "a,b\n1,2\n";
    TCalcOptions O;
    O.Connection = "pipe,name=" + Tag;
    O.StartArguments = {"-env:UserInstallation=file://" + (Folder / "profile").string()};
    O.Headless = TCalcOptions::THeadless::Yes;
    int32_t* G = &Group;
    O.Started = [G](int32_t P) { *G = P; };
    Calc = MakeCalcSpreadsheet(O, Why);
    if (!Calc) return false;
    try {
      Calc->Connect();
      Book = Calc->Open((Folder / (Name + ".csv")).string());
      Sheet = Book->Sheet(1);
    } catch (const TSheetError& E) {
      Why = E.what();
      return false;
    }
    return true;
  }
  void Close() {
    Sheet.reset();
    Book.reset();
    Calc.reset();
    if (Group > 0) {
      kill(-Group, SIGKILL);
      int Status = 0;
      waitpid(Group, &Status, WNOHANG);
    }
    std::error_code E;
    std::filesystem::remove_all(Folder, E);
  }
};
