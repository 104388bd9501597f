#pragma once
// The start-up database of a run: the executable's name with ".abs" in the
// databases folder. At start the previous run's file becomes
// "lastdatabase.abs" (the older one removed), unless another running copy
// of the program has it open: then nothing is renamed and the session store
// opens a name of this copy's own.

#include <string>

struct TStartupDatabase {
  std::string FileName;  // the file to open emptied (without folder)
  bool Renamed = false;  // the previous file became "lastdatabase.abs"
  bool InUse = false;    // another copy has the file open
  std::string Message;   // a failed rename, for the diagnostic log
};

// Folder ends with "/". ExecutableName is the executable's file name.
TStartupDatabase PrepareStartupDatabase(const std::string& Folder, const std::string& ExecutableName);

// True when another database object (of this or another process) has the file open.
bool DatabaseFileInUse(const std::string& Path);
