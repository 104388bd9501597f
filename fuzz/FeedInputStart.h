#pragma once
// The state every input of a feed fuzz target starts from, and the work that
// brings the process back to it after an input.
//
// The first input makes a private folder (the settings file there asks for
// in-memory tables), opens the session database in it once and sets the
// target's start state. Every input ends by setting the same state again:
// the live model reset, the target's own start (a track, say) set, and the
// session tables emptied in one transaction on the open database. So the
// next input finds exactly what the first one found, and a crash found on
// the tenth input reproduces when that input is run alone; and what an input
// allocated for its cars, laps and rows is released within the input itself,
// so libFuzzer's leak check does not run the input again to look for a leak
// that is only the model's state.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sqlite3.h>
#include <stdlib.h>

#include "common/DataFolder.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"

namespace feedfuzz {

// What a target sets on top of the reset model before each input.
using TStartState = void (*)();

// The private folder, kept in plain memory: the exit handler that removes it
// runs after every static object is gone.
inline char GStoreFolder[4096];

// Makes the private folder (named after Tag) with the settings file, points
// the data, settings and database folders there and connects the store.
inline void MakeStoreFolder(const char* Tag) {
  std::string Pattern = (std::filesystem::temp_directory_path() / (std::string("korvane-") + Tag + "-XXXXXX")).string();
  if (Pattern.size() >= sizeof GStoreFolder || !::mkdtemp(Pattern.data())) std::abort();
  std::snprintf(GStoreFolder, sizeof GStoreFolder, "%s", Pattern.c_str());
  const std::string F = Pattern + "/";
  std::ofstream(F + "fuzz.ini") << "[Database]\nInMemory=1\n";
  // Registered before the store's own objects are made, so it runs after
  // they closed their files.
  std::atexit([] {
    std::error_code Ec;
    std::filesystem::remove_all(GStoreFolder, Ec);
  });
  // Statement journals kept in memory whatever their size: SQLite moves
  // one to a file of its own past 64 KB, and its writes and truncation at
  // every transaction took a tenth of an input's time in the kernel. What a
  // failed statement undoes is the same. Only possible before the first
  // database opens.
  sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
  DataFolder = F;
  SettingsBase = F + "fuzz";
  DatabasesFolder = F;
  ConnectSessionStore();
}

// The live model as a new session has it: no cars, no session, the two
// main orders with their slot 0 only.
inline void ResetModel() {
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
  JumpingFlag = 0;
  WriteToDatabase = 1;
}

// Sets the start state: the model reset, the target's own start, the session
// tables empty (emptied on the open database; opened again only when that
// fails).
inline void SetStartState(TStartState Start) {
  ResetModel();
  if (Start) Start();
  if (SessionDatabaseStored() && EmptyOpenSessionTables()) return;
  if (!OpenSessionDatabase("fuzz.abs", true) || !SessionTable || !SessionTable->InMemory()) std::abort();
}

// Called at the start of every input: the first one makes the folder and the
// start state; the later ones find it left by the input before.
inline void BeginInput(const char* Tag, TStartState Start) {
  static bool Started = false;
  if (Started) return;
  Started = true;
  MakeStoreFolder(Tag);
  SetStartState(Start);
}

// Called at the end of every input (its checks made): the start state again.
inline void EndInput(TStartState Start) { SetStartState(Start); }

}  // namespace feedfuzz
