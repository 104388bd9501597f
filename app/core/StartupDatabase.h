#pragma once
// The start-up database of a run: the executable's name with ".abs" in the
// databases folder. At start the previous run's file becomes
// "lastdatabase.abs", unless another running copy of the program has it
// open: then nothing is renamed and the session store opens a name of this
// copy's own. A "lastdatabase.abs" that holds rows (the race of a run before
// a crash, or one restored and written on since) is never removed: it is
// kept under a name of its own, with the time it was last written, and a
// previous file without a row leaves it where it is.

#include <string>
#include <vector>

struct TStartupDatabase {
  std::string FileName;  // the file to open emptied (without folder)
  bool Renamed = false;  // the previous file became "lastdatabase.abs"
  bool InUse = false;    // another copy has the file open
  std::string Message;   // a failed rename, for the diagnostic log
  // Where a "lastdatabase.abs" with rows was kept (full path), else empty:
  // the user is told.
  std::string KeptAs;
};

// Folder ends with "/". ExecutableName is the executable's file name.
TStartupDatabase PrepareStartupDatabase(const std::string& Folder, const std::string& ExecutableName);

// True when another database object (of this or another process) has the file open.
bool DatabaseFileInUse(const std::string& Path);

// True when a table of the database file holds a row, or when the file
// cannot be read (what cannot be looked at is not thrown away).
bool DatabaseFileHoldsRows(const std::string& Path);

// The name a kept "lastdatabase.abs" takes in Folder: "lastdatabase " and
// the time it was last written ("yyyy-mm-dd hh-nn-ss"), with " (2)", " (3)"
// ... when that name is taken.
std::string KeptDatabaseName(const std::string& Folder, const std::string& Stamp);

// What the user is told of a kept "lastdatabase.abs".
std::string KeptDatabaseAnnouncement(const std::string& KeptAs);
