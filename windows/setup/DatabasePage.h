#pragma once
// The setup dialog's "Database" page: the session database's tables in a
// data grid ("Tables"), the user's own SQL ("Custom"), "Restore Session"
// from a session database file (its caption "Abort Restore." while the
// load runs), "Select Session" of the SessionInfo table, and "Merge
// Sessions" of another file's tables (the rules are
// windows/setup/core/DatabaseRules.h), in steps of the event loop's with
// its progress in the status bar's last panel; the button reads "Cancel
// Merge" meanwhile, and a click on it takes the merged rows out again. The
// session database is the one the decoder writes: every statement of the
// page holds FeedBufferLock for itself, never across a question. The user's own SQL runs through
// RunUserQuery (platform/ui/UserQuery.h): each statement on its own, on a
// connection of its own while the window events go on (with a Cancel, which
// rolls a writing statement back), and transaction statements refused, so
// that no typed BEGIN can hold the feed's rows in a transaction that is
// never committed. While a statement writes, the feed pump goes on decoding
// and the store writes a copy of the file in memory (the file takes one
// writer at a time), whose rows go into the file, in order, once the
// statement has ended (committed or cancelled); a store that cannot do so
// (its writes failing) has the pump wait for the statement instead, the
// input thread taking the feed in meanwhile. A table
// chosen on "Tables" is read and sized in steps (TDbGrid::AutoWidth).

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "windows/setup/core/DatabaseRules.h"

class DbQuery;
class DbTable;
class IUserPrompts;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TDbGrid;
class TDbQueryDataset;
class TDbTableDataset;

struct TDatabasePageHooks {
  IUserPrompts* Prompts = nullptr;
  // The dialog's caption, and the status bar's last panel (the load's progress).
  std::function<void(const std::string& Caption)> SetCaption;
  std::function<void(const std::string& Text)> ShowProgress;
  // "Database" "LoadPath": where the open dialog starts.
  std::function<std::string()> LoadPath;
  // The feed input thread held for the restore's load, and let go.
  std::function<void()> HoldInput;
  std::function<void()> ReleaseInput;
  // After a restore: the primary map refits and redraws its track.
  std::function<void()> MapResize;
  // The feed pump kept from writing the session database's file (true) and
  // let go (false): while a user's statement that writes runs. True when
  // held. Turn: the event loop's turn while the hold is being made (false:
  // the statement was cancelled).
  std::function<bool(bool Held, const std::function<bool()>& Turn)> HoldPump;
};

class TDatabasePage : public QWidget {
 public:
  explicit TDatabasePage(TDatabasePageHooks Hooks, QWidget* Parent = nullptr);
  ~TDatabasePage() override;

  QPushButton* btnSelectDatabase = nullptr;
  QPushButton* btnMergeSessions = nullptr;
  QTabWidget* pgDatabaseTables = nullptr;
  QComboBox* cbxTables = nullptr;
  TDbGrid* dbgSelectedTable = nullptr;
  QLineEdit* edtCustomQuery = nullptr;
  TDbGrid* dbgCustomQuery = nullptr;
  QMenu* ppmDatabase = nullptr;
  QAction* mnuSelectSession = nullptr;
  QAction* mnuResizeGrid = nullptr;

  void tabDatabaseShow();
  void cbxTablesChange();
  void UpdateCustomQuery();
  void ppmDatabasePopup();
  void mnuResizeGridClick();
  void SelectSession();
  void btnSelectDatabaseClick();
  void MergeSessions();
  // The table shown ("" none).
  std::string ShownTable() const;
  // Whether a merge runs (its steps hand the event loop its turn).
  bool Merging() const { return FMerging; }
  // The clock in milliseconds that times the merge's steps (null: the steady clock).
  static void SetStepClock(std::function<int64_t()> NowMs);

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Load(double StartDateTime);
  // Merge Sessions goes on: the merged file shares no session code with the
  // open database, or the user said so when asked.
  bool MergeCodesAccepted(DbDatabase& Source, const std::string& File);
  void DropDatasets();
  TDatabasePageHooks FHooks;
  std::unique_ptr<DbTable> SelectedTable;
  std::unique_ptr<DbQuery> qryCustomQuery;
  std::unique_ptr<TDbTableDataset> FTableSet;
  std::unique_ptr<TDbQueryDataset> FQuerySet;
  TCustomQueryRuns FRuns;
  bool FMerging = false;
  bool FMergeCancelled = false;
};
