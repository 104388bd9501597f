/*
 * Shows drive times per driver in a grid and recomputes them from the stint rows of the session
 * database. RefreshStintTimes is the centre: it reads the rows, lets RefreshDriveTimes fill the
 * table held by Core, and keeps the grid's place; a one-second timer repeats it while the window
 * is shown. The grid reads that table through FDataset, so the three must be released in the order
 * grid, dataset, table. Options that change the rows drop the table and queue a refresh, while
 * options that change only the display repaint. FeedBufferLock guards the live session, cars and
 * classes, and is released before a prompt is opened.
 */
#include "windows/stints/DriveTimesReport.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHideEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "generated/MenuNames.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "store/SessionDatabase.h"
#include "store/Stints.h"
#include "windows/frame/core/DriverClassFile.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/stints/ReportTitles.h"
#include "windows/stints/core/DriveTimesLooks.h"
#include "windows/stints/core/StintMaintenance.h"

namespace {

constexpr const char* kSection = "frmDriveTimesReport";

// A free function, because the base class is constructed from its result before any member of the
// window exists.
TAnalysisWindow::TTraits ReportTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = kSection;
  T.Caption = "Drive Times Report";
  T.WritesDockParentClass = true;
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::DriveTimes;
  T.ClassAllItem = mnu::AllClasses;
  T.PrintTimesAlways = true;
  T.PrintTitleFromView = true;
  T.RatingsSection = kSection;
  return T;
}

// The time factor of the live session (0 read as 1).
double LiveTimeFactor() { return LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1; }

}  // namespace

// What the cells of one row read besides their values: the options and
// the session, and the row's car.
struct TfrmDriveTimesReport::TPaintRow {
  TDriveTimesLookSettings Settings;
  TDriveTimesRowCar Car;
  // The "Status" value of the table row, kept apart from Car.Status, which comes from the
  // competitor.
  std::string Status;
};

const std::vector<TMenuRow>& DriveTimesMenuRows() {
  // Built on the first call and then shared. The names are the keys that the click handler and
  // Checked compare; a name the handler does not list falls through to toggleMenuItem, so a
  // renamed command would act as an option instead of failing. Items with a Parent come after the
  // submenu they name.
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false, const char* Hint = "") {
      R.push_back({.Name = Name, .Caption = Caption, .Hint = Hint, .Checkable = true, .Checked = On});
    };
    Cmd("mnuHideColumn", "Hide Column");
    Cmd("mnuResetColumns", "Reset Columns");
    Check("mnuShowAll", "Show All Cars");
    R.push_back({.Name = "mnuRatings", .Caption = "Driver Ratings", .SubMenu = true});
    R.push_back({.Parent = "mnuRatings", .Name = "mnuAllRatings", .Caption = "All", .Checkable = true, .Checked = true});
    Check("mnuByCar", "By Driver and Car");
    Check("mnuExcludeOtherClasses", "Exclude Other Classes", true);
    R.push_back({.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true});
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"});
    Check("mnuReverseStints", "Reverse Stints", true);
    Check("mnuHidePreviousStints", "Hide Previous Stints");
    Check("mnuShowHours", "Show Hours", false, "Show Times as Hours");
    Check("mnuTOD", "Times in TOD");
    Check("mnuWindowFuture", "Project Time in Window", true);
    Check("mnuLastWindow", "Last Window");
    Check("mnuExpandTotalTime", "TotalTime w/ms");
    R.push_back({.Name = "N1", .Caption = "-"});
    Check("mnuCarColorRows", "Car Color Rows");
    Cmd("mnuSetFont", "Set Font");
    Cmd("mnuSetMaximumTime", "Set Maximum Time");
    Cmd("mnuSetMinimumTime", "Set Minimum Time");
    Cmd("mnuSetDriveWindow", "Set Drive Window");
    Cmd("mnuSetMaxInWindow", "Set Max in Window");
    R.push_back({.Name = "N2", .Caption = "-"});
    Cmd("mnuRefresh", "Refresh", "F5");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C");
    Cmd("Savelayout1", "Save layout");
    Cmd("LoadLayout1", "Load Layout");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuSaveDriverClassifications", "Save Driver Classifications");
    Cmd("mnuClose", "Close", "Ctrl+F2");
    R.push_back({.Name = "N3", .Caption = "-"});
    Cmd("mnuCleanDuplicates", "Clean Duplicates");
    Cmd("mnuExcludeRedTimes", "Exclude Red Times");
    Check("mnuFilter90percent", "Filter < 90%");
    Cmd("mnuResetStints", "Reset Stints");
    return R;
  }();
  return Rows;
}

// Base classes are initialized before members, so TAnalysisWindow has received Hooks before FHooks
// moves from it.
TfrmDriveTimesReport::TfrmDriveTimesReport(TAnalysisHooks Hooks, TReportHooks ReportHooks)
    : TAnalysisWindow(ReportTraits(), Hooks), Core(0), FHooks(std::move(Hooks)), FReportHooks(std::move(ReportHooks)) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (LiveSession.TimeFactor == 0) LiveSession.TimeFactor = 1;
    // Both limits are in milliseconds times the session's time factor: 6 hours for the window and
    // 4 hours of driving within it at factor 1. At factor 10 the window is 216000000. The product
    // fits an int32_t for factors up to 99.
    DriveTimeWindow = static_cast<int32_t>(21600000 * LiveTimeFactor());
    DriveTimeMax = static_cast<int32_t>(14400000 * LiveTimeFactor());
  }
  setWindowTitle("Drive Times Report");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  dbgResults = new TDbGrid(this);
  dbgResults->setObjectName("dbgResults");
  dbgResults->SetRowSelect(true);
  Layout->addWidget(dbgResults);
  SetGrip(*dbgResults);
  SetMenuRows(DriveTimesMenuRows());
  AttachPopupMenu(*dbgResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  QFont F("Tahoma", 8);
  setFont(F);
  dbgResults->setFont(F);
  resize(527, 302);
  // Only the interval is set here; FormShowBody starts the timer once there is something to
  // refresh.
  tmrUpdateDisplay.setInterval(1000);
  QObject::connect(&tmrUpdateDisplay, &QTimer::timeout, this, [this] { tmrUpdateDisplayTimer(); });
  Refresh = [this] { FormShowBody(); };
  // The single entry for menu clicks. An exception from any command ends here as a message, so
  // none escapes into the event loop.
  MenuClick = [this](const std::string& Item) {
    try {
      if (Item == "mnuHideColumn") HideColumn(*dbgResults);
      else if (Item == "mnuResetColumns" || Item == "mnuLastWindow") ResetColumns();
      else if (Item == "mnuSetFont") SetFont(*dbgResults);
      else if (Item == "mnuSetMaximumTime") SetMaximumTime();
      else if (Item == "mnuSetMinimumTime") SetMinimumTime();
      else if (Item == "mnuSetDriveWindow") mnuSetDriveWindowClick();
      else if (Item == "mnuSetMaxInWindow") mnuSetMaxInWindowClick();
      else if (Item == "mnuRefresh") FormShow();
      else if (Item == "mnuSaveCSV") SaveCSV(nullptr, dbgResults);
      else if (Item == "mnuCopyToClipboard") CopyToClipboard(nullptr, dbgResults, false, LiveSession.Decimals);
      else if (Item == "Savelayout1") Savelayout1Click(*dbgResults, LayoutFile());
      else if (Item == "LoadLayout1") {
        // A result below 6 falls back to the computed columns. Otherwise toggleMenuItem rebuilds
        // the car list, saves the settings and has the table made again.
        if (LoadLayout1Click(*dbgResults, LayoutFile()) < 6) ResetColumns();
        else toggleMenuItem("");
      } else if (Item == "mnuPrint") mnuPrintClick(nullptr, dbgResults, LiveSession.Decimals);
      else if (Item == "mnuSaveDriverClassifications") SaveDriverClassifications();
      else if (Item == "mnuClose") mnuCloseClick();
      else if (Item == "mnuCleanDuplicates") mnuCleanDuplicatesClick();
      else if (Item == "mnuExcludeRedTimes") mnuExcludeRedTimesClick();
      else if (Item == "mnuFilter90percent") Filter90percent();
      else if (Item == "mnuResetStints") mnuResetStintsClick();
      else if (Item == "mnuShowHours" || Item == "mnuTOD" || Item == "mnuExpandTotalTime") {
        // These options change only how values are written in the cells. Paint keeps the settings
        // together with the last row it drew, so that row has to be forgotten or it would be drawn
        // with the old ones.
        FPaintRow = -1;
        dbgResults->Refresh();
      } else if (Item == "mnuWindowFuture") {
        // Read by the next refresh.
      } else {
        // Every item not named above is an option that changes which rows or columns exist, such
        // as the classes, the ratings and the stint order.
        toggleMenuItem(Item);
      }
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  LoadOwnSettings = [this](const IniFile& Ini, const std::string& S) {
    // The present value serves as the default, so a key absent from the file changes nothing.
    MaxTime = Ini.ReadInteger(S, "MaxTime", MaxTime);
    MinTime = Ini.ReadInteger(S, "MinTime", MinTime);
    // The factor is copied out under the lock, and the file is read after the lock is released.
    double TF = 1;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      TF = LiveTimeFactor();
    }
    DriveTimeWindow = Ini.ReadInteger(S, "DriveTimeWindow", static_cast<int32_t>(21600000 * TF));
    DriveTimeMax = Ini.ReadInteger(S, "DriveTimeMax", static_cast<int32_t>(14400000 * TF));
    // Core.MaxStintID is both the default and the lower bound: with 12 columns in use, a stored 8
    // leaves 12 and a stored 15 raises it to 15.
    const int32_t Stints = Ini.ReadInteger(S, "MaxStintID", Core.MaxStintID);
    // The stint columns never shrink during the run.
    Core.MaxStintID = std::max(Core.MaxStintID, Stints);
    UpdateCaptions();
  };
  SaveOwnSettings = [this](IniFile& Ini, const std::string& S) {
    Ini.WriteInteger(S, "MaxTime", MaxTime);
    Ini.WriteInteger(S, "MinTime", MinTime);
    Ini.WriteInteger(S, "DriveTimeWindow", DriveTimeWindow);
    Ini.WriteInteger(S, "DriveTimeMax", DriveTimeMax);
    UpdateCaptions();
  };
  PopupOwnItems = [this] { ::SetVisible(Menus(), "mnuRatings", true); };
  dbgResults->SetDrawCellHandler(
      [this](int Col, int Row, const TCellState&, TCellLook& Look) { Paint(Col, Row, Look); });
  QObject::connect(dbgResults, &TStringGrid::mousePressed, this,
                   [this](Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint At) {
                     const TGridCoord C = dbgResults->MouseToCell(At);
                     // The last column is never offered to "Hide Column".
                     Menus().SetEnabled(Menus().Find("mnuHideColumn"), false);
                     // Cleared on each press, so "Hide Column" cannot act on a column chosen by an
                     // earlier right click.
                     ActiveColumn = -1;
                     if (Button == Qt::RightButton && C.Col >= 0 && C.Col < dbgResults->ColCount() - 1) {
                       ActiveColumn = C.Col;
                       Menus().SetEnabled(Menus().Find("mnuHideColumn"), true);
                     }
                     if (Button == Qt::LeftButton && C.Row == 0 && C.Col >= 0) TitleClick(C.Col);
                   });
  QObject::connect(dbgResults, &TStringGrid::cellDoubleClicked, this, [this](int, int Row) {
    if (Row >= 1) dbgResultsDblClick(Row);
  });
  // Mouse events over the cells go to the viewport and not to the grid widget, so the filter that
  // catches Ctrl+click has to sit there.
  dbgResults->Viewport()->installEventFilter(this);
  if (FHooks.DataFolder) OpenDriverClassFileForReport(FHooks.DataFolder());
  UpdateCaptions();
}

// The grid is a child widget and is destroyed by the QObject base, after the members are gone. It
// must therefore let go of the dataset here, while the dataset and its table still exist.
TfrmDriveTimesReport::~TfrmDriveTimesReport() {
  tmrUpdateDisplay.stop();
  dbgResults->SetDataset(nullptr);
  FDataset.reset();
  Core.Drop();
}

std::string TfrmDriveTimesReport::LayoutFile() const {
  return LayoutFilePath("StintReport.dbg", FHooks.SettingsBase ? FHooks.SettingsBase() : std::string());
}

// Writes the four times into their menu captions. It runs after settings are loaded or saved, so
// the menu shows the values in force.
void TfrmDriveTimesReport::UpdateCaptions() {
  double TF = 1;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TF = LiveTimeFactor();
  }
  ::SetCaption(Menus(), "mnuSetMaximumTime", SetItemCaption("Set Maximum Time (", MaxTime, TF));
  ::SetCaption(Menus(), "mnuSetMinimumTime", SetItemCaption("Set Minimum Time (", MinTime, TF));
  ::SetCaption(Menus(), "mnuSetDriveWindow", SetItemCaption("Set Drive Window (", DriveTimeWindow, TF));
  ::SetCaption(Menus(), "mnuSetMaxInWindow", SetItemCaption("Set Max in Window (", DriveTimeMax, TF));
}

// The class limits are taken in before the first refresh, because RefreshStintTimes passes MaxTime
// and MinTime on to the calculation. The timer starts last.
void TfrmDriveTimesReport::FormShowBody() {
  if (FReportHooks.MainColor) {
    QPalette P = palette();
    const TColor C = FReportHooks.MainColor();
    // TColor holds red in its lowest byte, the reverse of the usual RGB order: 0x00FF8000 becomes
    // red 0, green 128, blue 255.
    P.setColor(QPalette::Window, QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
    setPalette(P);
  }
  // The class limits as "ClassColors.ini" gives them (read before the lock).
  const std::string DataFolder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  const IniFile Limits(DataFolder + "ClassColors.ini");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    MaxTime = 0;
    MinTime = 0;
    for (TClassLeader& C : ClassList) {
      C.MaxDriveTime = Limits.ReadInteger("MaximumDriveTimes", C.Name, 0);
      C.MinDriveTime = Limits.ReadInteger("MinimumDriveTimes", C.Name, 0);
      MaxTime = C.MaxDriveTime;
      MinTime = C.MinDriveTime;
    }
  }
  BuildCarList();
  RefreshStintTimes();
  tmrUpdateDisplay.start();
}

// Recomputes Cars from the menu's ticks and the team car. The cars come from the viewed session's
// list when one is set, else from the live one. Callers may already hold the lock, since it is
// recursive.
void TfrmDriveTimesReport::BuildCarList() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // A race narrowed by "Filter < 90%" keeps its list.
  if (LiveSession.RunType == "R" && Checked("mnuFilter90percent")) return;
  TCarListRules R;
  R.TeamCars = Options.Paint.TeamCars;
  R.ShowAllCars = Checked("mnuShowAll");
  R.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  R.TeamClassName = TeamCarInfo.ClassName;
  R.TeamClassIndex = TeamCarInfo.ClassIndex;
  const IMenuItems& Items = Menus();
  // Holds a reference to the menu items, which is valid because the rules are used only within
  // this call.
  R.ClassChecked = [&Items](const std::string& Name) { return ClassChecked(Items, Name); };
  const TCarList L = ::BuildCarList(ViewCompetitors ? *ViewCompetitors : LiveCompetitors, R);
  Cars = L.Cars;
  // The rules can decide that all cars are to be listed; the tick is then set so that the menu and
  // the next call agree with the list.
  if (L.CheckShowAllCars) ::SetChecked(Menus(), "mnuShowAll", true);
}

// Brings dependent options into line after a click and then starts over with a new table. The
// clicked item's own tick is not changed here.
void TfrmDriveTimesReport::toggleMenuItem(const std::string& Sender) {
  // In a race a ticked filter makes BuildCarList return early, so it has to go before "Show All
  // Cars" can have an effect.
  if (Sender == "mnuShowAll") ::SetChecked(Menus(), "mnuFilter90percent", false);
  if (Sender == mnu::AllClasses) CheckAllClasses(Menus(), mnu::AllClasses);
  // Previous stints are hidden only in reverse order, as ResetColumns asks for both ticks, so the
  // first option brings the second with it.
  if (Checked("mnuHidePreviousStints")) ::SetChecked(Menus(), "mnuReverseStints", true);
  BuildCarList();
  SaveSettings(nullptr, "");
  DropTable();
  // The refresh once control is back in the event loop.
  QueueRefresh();
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabStintsShow();
}

// A hidden window needs nothing here: hideEvent has dropped its table, and the next show builds a
// new one.
void TfrmDriveTimesReport::TeamCarChanged() {
  if (!isVisible()) return;
  DropTable();
  RefreshStintTimes();
}

// The order matters: the grid points at the dataset and the dataset refers to Core's table, so
// each is released before what it depends on. FPaintRow is reset because the kept row belongs to
// the old table.
void TfrmDriveTimesReport::DropTable() {
  dbgResults->SetDataset(nullptr);
  FDataset.reset();
  FPaintRow = -1;
  Core.Drop();
}

// Needs an existing table, as Core.Table() is dereferenced without a test. A dataset has to be
// made anew whenever the table was made or gained fields.
void TfrmDriveTimesReport::ShowTable() {
  FDataset = std::make_unique<TDbTableDataset>(*Core.Table());
  FPaintRow = -1;
  dbgResults->SetDataset(FDataset.get());
}

// Works in stages: options and stint rows are gathered, the calculation fills the table, then the
// grid is attached again if its fields changed and its place restored. Without an open session
// database it returns and leaves the grid as it is.
void TfrmDriveTimesReport::RefreshStintTimes() {
  if (!SessionDatabase || !SessionDatabase->IsOpen()) return;
  BuildCarList();
  dbgResults->setFont(font());
  // A snapshot of the options, so the calculation does not have to ask the menu again.
  TDriveTimesWalk Walk;
  Walk.DriveTimeWindow = DriveTimeWindow;
  Walk.DriveTimeMax = DriveTimeMax;
  Walk.ByCar = Checked("mnuByCar");
  Walk.Reverse = Checked("mnuReverseStints");
  Walk.Project = Checked("mnuWindowFuture");
  Walk.ShowAllCars = Checked("mnuShowAll");
  Walk.Floating = isWindow();
  std::vector<TStintsRow> Rows;
  {
    // The session database is written by the feed pump: read under the lock.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Walk.TimeFactor = LiveTimeFactor();
    Walk.ElapsedSeconds = ViewSession.ElapsedSeconds;
    Walk.SessionSeconds = ViewSession.SessionDuration;
    // With no cars there is nothing to ask the database for, and Rows stays empty.
    if (!Cars.empty()) Rows = FStints.Read(*SessionDatabase, Cars, Walk.ByCar, Walk.Reverse);
  }
  // The grid's place: the last rows follow the end, else the row is kept.
  const int Before = dbgResults->Dataset() ? dbgResults->Dataset()->RecNo() : 0;
  const int Count = Core.Table() ? Core.Table()->RecordCount() : 0;
  // Of 40 rows, 31 to 40 count as the end and go to the new last row, while row 30 is kept.
  // Without a dataset the values are 0 and 0, which also follows the end.
  const bool FollowEnd = Before > Count - 10;
  const std::string DataFolder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  // Opened by the first car whose class needs it and then used for the rest of this refresh, so
  // the file is usually not read at all.
  std::unique_ptr<IniFile> Limits;
  TDriveTimesLookup Lookup;
  // Gives the rating and the class limits of one car. It takes the lock twice, so that opening the
  // limits file in between does not hold up the feed.
  Lookup.Car = [&](const std::string& Number, const std::string& Driver) {
    TDriverCar Car;
    bool Found = false;
    bool Unloaded = false;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      const int32_t I = FindCompetitor(Number, -1, true);
      if (I >= 0) {
        const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
        Found = true;
        Car.Rating = DriverLicenseText(Driver, C);
        if (C.ClassIndex >= 0 && static_cast<size_t>(C.ClassIndex) < ClassList.size())
          Unloaded = ClassList[static_cast<size_t>(C.ClassIndex)].MaxDriveTime < 0;
      }
    }
    // A class not loaded yet takes its limits from "ClassColors.ini" (read
    // outside the lock).
    if (Unloaded && !Limits) Limits = std::make_unique<IniFile>(DataFolder + "ClassColors.ini");
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // Searched again, because the competitor list may have changed while the lock was released;
      // the earlier index cannot be relied on.
      const int32_t I = FindCompetitor(Number, -1, false);
      if (I >= 0) {
        const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
        if (C.ClassIndex >= 0 && static_cast<size_t>(C.ClassIndex) < ClassList.size()) {
          TClassLeader& K = ClassList[static_cast<size_t>(C.ClassIndex)];
          // A negative maximum marks a class whose limits have not been read. Storing them in
          // ClassList means later refreshes find them there and do not open the file for this
          // class.
          if (K.MaxDriveTime < 0 && Limits) {
            K.MaxDriveTime = Limits->ReadInteger("MaximumDriveTimes", K.Name, 0);
            K.MinDriveTime = Limits->ReadInteger("MinimumDriveTimes", K.Name, 0);
          }
          Car.Limits = std::make_pair(K.MaxDriveTime, K.MinDriveTime);
        }
      }
    }
    // The driver file is asked only when the car is not among the live competitors; for a known
    // car DriverLicenseText decides.
    if (!Found && DriverClassFile) Car.Rating = DriverClassFile->Classification(Driver);
    return Car;
  };
  Lookup.RatingShown = [this](const std::string& Rating) {
    RatingItem(Rating);
    return RatingCounts(Rating);
  };
  // Noted before the calculation, which may create the table.
  const bool Had = Core.Table() != nullptr;
  // With no cars at all an empty table is still made, so that the grid shows its columns. Cars
  // without stint rows go on to the calculation below.
  if (Rows.empty() && Cars.empty()) {
    if (Core.Create()) {
      ShowTable();
      ResetColumns();
    }
    return;
  }
  const TDriveTimesResult R = RefreshDriveTimes(Core, Rows, Walk, Lookup, MaxTime, MinTime);
  // More stints than before add columns, which means a new dataset and default columns. The
  // present column layout is saved first, while the grid still has it; a table made just now has
  // no layout to save.
  if (R.Grew && Had) {
    std::string Error;
    dbgResults->SaveColumns(LayoutFile(), &Error);
  }
  if (R.Made || R.Grew) {
    ShowTable();
    // A new table has no index yet, so the chosen sort order has to be set up again.
    if (!Sort.SortField.empty()) FindOrCreateSortIndex(*Core.Table(), Sort);
    ResetColumns();
  }
  if (!R.Caption.empty()) setWindowTitle(Q(R.Caption));
  FPaintRow = -1;
  dbgResults->Refresh();
  if (IGridDataset* D = dbgResults->Dataset(); D && D->RecordCount() > 0) {
    const int N = D->RecordCount();
    // Record numbers start at 1, and the old place is limited to the rows there are now: row 25 of
    // 40 becomes row 20 when only 20 remain.
    D->SetRecNo(FollowEnd ? N : std::clamp(Before, 1, N));
  }
}

// Sets each width from a sample text measured in the grid's font plus 10 pixels. A column without
// a sample gets width 0, which hides it but keeps it in the grid. It does nothing without a
// dataset, so it has to be called before the table is dropped.
void TfrmDriveTimesReport::ResetColumns() {
  if (!dbgResults->Dataset()) return;
  try {
    dbgResults->DefaultColumns();
    dbgResults->setFont(font());
    std::vector<TDbGridColumn> Columns = dbgResults->Columns();
    TDriveTimesColumnRules R;
    R.TotalTimeMs = Checked("mnuExpandTotalTime");
    R.MaxTime = MaxTime;
    R.MinTime = MinTime;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // The window columns make sense only when the session is longer than the window. At factor
      // 1, 24 hours are 86400 s or 86400000 and exceed 21600000, so they are shown; a 4-hour
      // session gives 14400000 and they are not.
      R.WindowShown = ViewSession.SessionDuration * 1000.0 * LiveTimeFactor() > DriveTimeWindow && DriveTimeMax > 0;
    }
    R.LastWindow = Checked("mnuLastWindow");
    R.HasRating = !Core.LongestRating.empty();
    R.HidePrevious = Checked("mnuHidePreviousStints") && Checked("mnuReverseStints");
    const QFontMetrics M(dbgResults->font());
    for (TDbGridColumn& C : Columns) {
      const std::string Title = C.Title.empty() ? C.FieldName : C.Title;
      const std::optional<std::string> Sample = DriveTimesColumnSample(Title, R);
      C.Width = Sample ? M.horizontalAdvance(Q(*Sample)) + 10 : 0;
    }
    dbgResults->SetColumns(Columns);
  } catch (const std::exception&) {
  }
}

// Skips the tick while the window is hidden or has no table. An error is dropped silently, because
// the next tick tries again a second later and a message each time would block the user.
void TfrmDriveTimesReport::tmrUpdateDisplayTimer() {
  if (!isVisible() || !dbgResults->Dataset()) return;
  try {
    RefreshStintTimes();
  } catch (const std::exception&) {
  }
}

void TfrmDriveTimesReport::SetTime(bool Window) {
  if (!FHooks.Prompts) return;
  double TF = 1;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TF = LiveTimeFactor();
  }
  // A reference to the member being set, so the answer below is stored straight into it.
  int32_t& Value = Window ? DriveTimeWindow : DriveTimeMax;
  const std::string Answer =
      Window ? FHooks.Prompts->InputBox("Set Drive Time Window",
                                        "Drive Time Window (h:mm:ss.zzz) (ie. \"6:00:00\" or \"6h\" = 6 hours)",
                                        DriveTimePromptDefault(Value, TF))
             : FHooks.Prompts->InputBox(
                   "Set Maximum Drive Time in Window",
                   "Maximum Drive Time in Window (h or h:mm:ss.zzz, ie \"4h\" or \"4:00:00\" = 4 hours)",
                   DriveTimePromptDefault(Value, TF));
  Value = DriveTimeAnswer(Answer, TF);
  // Comes before DropTable, since without a dataset the columns could not be set.
  ResetColumns();
  SaveSettings(nullptr, "");
  // The figures follow the new rule at once.
  DropTable();
  QueueRefresh();
}

void TfrmDriveTimesReport::mnuSetDriveWindowClick() { SetTime(true); }
void TfrmDriveTimesReport::mnuSetMaxInWindowClick() { SetTime(false); }

// Asks for one limit per class in turn. Names and values are copied out first, so the feed can go
// on while the boxes are open.
void TfrmDriveTimesReport::SetClassTimes(bool Maximum) {
  if (!FHooks.Prompts) return;
  const std::string DataFolder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  IniFile Limits(DataFolder + "ClassColors.ini");
  std::vector<std::pair<std::string, int32_t>> Classes;
  double TF = 1;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TF = LiveTimeFactor();
    for (const TClassLeader& C : ClassList) Classes.emplace_back(C.Name, Maximum ? C.MaxDriveTime : C.MinDriveTime);
  }
  // Starting from 0, the largest answer remains: 1 hour and 2 hours for two classes leave 7200000
  // at factor 1.
  if (!Maximum) MinTime = 0;
  for (size_t I = 0; I < Classes.size(); ++I) {
    const auto& [Name, Current] = Classes[I];
    // A class whose limits have not been read holds a negative value, which the box shows as 0.
    const std::string Answer =
        Maximum ? FHooks.Prompts->InputBox("Set Maximum Drive Time for " + Name,
                                           "Maximum Drive Time (h or h:mm:ss.zzz, ie. \"3h\" or \"3:00:00\" = 3 hours)",
                                           DriveTimePromptDefault(std::max(Current, 0), TF))
                : FHooks.Prompts->InputBox("Set Minimum Drive Time for " + Name,
                                           "Minimum Drive Time (h or h:mm:ss.zzz, ie. \"3h\" or \"3:00:00\" = 3 hours)",
                                           DriveTimePromptDefault(std::max(Current, 0), TF));
    const int32_t Value = DriveTimeAnswer(Answer, TF);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // The class list may have changed while the box was open, so the value is stored only if the
      // same name still stands at the same place. The file is keyed by name and takes the answer
      // either way.
      if (I < ClassList.size() && ClassList[I].Name == Name)
        (Maximum ? ClassList[I].MaxDriveTime : ClassList[I].MinDriveTime) = Value;
    }
    // Each answer reaches the file at once.
    Limits.WriteInteger(Maximum ? "MaximumDriveTimes" : "MinimumDriveTimes", Name, Value);
    std::string Error;
    // A failed write is reported, and the loop goes on with the next class.
    if (!Limits.UpdateFile(&Error)) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
    int32_t& Kept = Maximum ? MaxTime : MinTime;
    Kept = std::max(Kept, Value);
  }
  ResetColumns();
  SaveSettings(nullptr, "");
}

void TfrmDriveTimesReport::SetMaximumTime() { SetClassTimes(true); }
void TfrmDriveTimesReport::SetMinimumTime() { SetClassTimes(false); }

// Collects the ratings from the table first and writes them to the driver file afterwards. Rows
// without a rating are left out, and the first failed write ends the loop, so an unwritable file
// gives one message and not one per driver.
void TfrmDriveTimesReport::SaveDriverClassifications() {
  DbTable* T = Core.Table();
  if (!T || !DriverClassFile) return;
  std::vector<std::pair<std::string, std::string>> Ratings;
  for (T->First(); !T->Eof(); T->Next()) {
    const DbValue Rating = T->Get("Rating");
    if (!Rating.IsNull()) Ratings.emplace_back(T->Get("Driver").AsString(), Rating.AsString());
  }
  for (const auto& [Driver, Rating] : Ratings) {
    std::string Error;
    if (!DriverClassFile->SetClassification(Driver, Rating, &Error) && FHooks.Prompts) {
      FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
      return;
    }
  }
}

// Changes a driver's rating in the table row and in the driver file. RecNo is the grid row, which
// equals the record number because the title is row 0.
void TfrmDriveTimesReport::AssignRating(int RecNo) {
  DbTable* T = Core.Table();
  if (!T || !FHooks.Prompts || RecNo < 1 || RecNo > T->RecordCount()) return;
  // The box runs its own event loop, in which the timer would go on refreshing the table.
  tmrUpdateDisplay.stop();
  T->SetRecNo(RecNo);
  const DbValue DriverValue = T->Get("Driver");
  if (!DriverValue.IsNull()) {
    const std::string Driver = DriverValue.AsString();
    const DbValue Current = T->Get("Rating");
    const std::string Answer = Trim(FHooks.Prompts->InputBox(
        "Assign Driver Classification", Driver + " Classification", Current.IsNull() ? "" : Current.AsString()));
    // The table may have been dropped while the box was open.
    if ((T = Core.Table()) != nullptr && RecNo <= T->RecordCount()) {
      T->SetRecNo(RecNo);
      // The record number may by now belong to another driver, so the row is changed only if it
      // still holds the one the box named.
      if (T->Get("Driver") == DriverValue) {
        try {
          T->Edit();
          T->Set("Rating", Answer);
          T->Post();
          // ResetColumns shows the rating column only when LongestRating is not empty, so a first
          // rating must be recorded here.
          if (Answer.size() > Core.LongestRating.size()) Core.LongestRating = Answer;
          Core.ForgetWritten();
        } catch (const DbError&) {
          // A failed post leaves the table in edit state, which has to be ended before the table
          // is used again.
          if (T->State() == DbState::Edit) T->Cancel();
        }
      }
    }
    // The file is keyed by driver and takes the answer even if the table row is gone.
    if (DriverClassFile) {
      std::string Error;
      if (!DriverClassFile->SetClassification(Driver, Answer, &Error)) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
    }
    FPaintRow = -1;
    dbgResults->Refresh();
  }
  // The window may have been hidden while the box was open; its timer must then stay stopped.
  if (isVisible()) tmrUpdateDisplay.start();
}

// Hands the row's car number to the stint report. A row without a car opens nothing.
void TfrmDriveTimesReport::dbgResultsDblClick(int RecNo) {
  DbTable* T = Core.Table();
  if (!T || !FReportHooks.ShowStintReport || RecNo < 1 || RecNo > T->RecordCount()) return;
  try {
    T->SetRecNo(RecNo);
    const DbValue Car = T->Get("Car");
    if (!Car.IsNull()) FReportHooks.ShowStintReport(Trim(Car.AsString()));
  } catch (const std::exception&) {
  }
}

void TfrmDriveTimesReport::mnuCleanDuplicatesClick() {
  // Carries the error's text out of the locked block, so that the message box does not hold up the
  // feed.
  std::string Error;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (!SessionDatabase || !SessionDatabase->IsOpen()) return;
    try {
      // The joins are made in the table and the cars' lists alike; the
      // table is not written again from the lists.
      CleanDuplicateStints(*SessionDatabase);
    } catch (const std::exception& E) {
      Error = E.what();
    }
  }
  if (!Error.empty() && FHooks.Prompts) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
  QueueRefresh();
}

void TfrmDriveTimesReport::mnuExcludeRedTimesClick() {
  if (!FHooks.Prompts) return;
  const std::string Answer = FHooks.Prompts->InputBox("Red Time", "Enter Elapsed Time of RED FLAG", "");
  int32_t Ms = 0;
  // An empty, cancelled or unreadable answer changes nothing.
  if (Trim(Answer).empty() || !TryTimeTextToMs(Answer, '.', Ms)) return;
  std::string Error;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const double TF = LiveTimeFactor();
    // The answer is scaled to the session's unit: "1:00:00" is 3600000 ms, at factor 10 36000000.
    // The cars' lists are cut before the table is rebuilt, and under the same lock, so no feed
    // update comes between.
    CutStintsAtRed(LiveCompetitors, RoundHalfEven(Ms * TF), TF);
    try {
      RebuildStintsTable(false);
    } catch (const std::exception& E) {
      Error = E.what();
    }
  }
  if (!Error.empty()) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
  QueueRefresh();
}

// Narrows Cars to those that pass the 90% rule. This holds through toggleMenuItem because
// BuildCarList leaves the list alone while the filter is ticked in a race; once unticked, the same
// call restores the full list.
void TfrmDriveTimesReport::Filter90percent() {
  bool Race = false;
  double Elapsed = 0, Length = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Race = LiveSession.RunType == "R";
    Elapsed = LiveSession.ElapsedSeconds;
    Length = LiveSession.SessionDuration;
  }
  if (Race && Checked("mnuFilter90percent")) {
    ::SetChecked(Menus(), "mnuShowAll", false);
    // Without a table there are no drive times to judge by. The list is then emptied once a tenth
    // of the session has passed, after 2160 s of a 21600 s race, and kept before that.
    if (DbTable* T = Core.Table()) Cars = CarsDrivenNinetyPercent(*T, Cars, Elapsed, Length);
    else if (Elapsed > 0.1 * Length) Cars.clear();
  }
  toggleMenuItem("mnuFilter90percent");
}

// Rebuilds the stints table under the lock, so the feed cannot change the cars' stints meanwhile.
void TfrmDriveTimesReport::mnuResetStintsClick() {
  std::string Error;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    try {
      RebuildStintsTable(true);
    } catch (const std::exception& E) {
      Error = E.what();
    }
  }
  if (!Error.empty() && FHooks.Prompts) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
  QueueRefresh();
}

void TfrmDriveTimesReport::TitleClick(int Col) {
  const int Field = dbgResults->FieldIndex(Col);
  IGridDataset* D = dbgResults->Dataset();
  if (!D || Field < 0 || !Core.Table()) return;
  // Sorting puts other values at the same row number, so the values kept by Paint no longer hold.
  FPaintRow = -1;
  SelectIndex(*Core.Table(), D->FieldName(Field), dbgResults);
}

// Called per cell. What all cells of a row share, including the car, which is looked up under the
// lock, is gathered at the first cell of a row and kept until another row is drawn or FPaintRow is
// set to -1.
void TfrmDriveTimesReport::Paint(int Col, int Row, TCellLook& Look) {
  if (PaintReportTitle(Row, Look)) return;
  IGridDataset* D = dbgResults->Dataset();
  if (!D || Row < 1) return;
  const int Field = dbgResults->FieldIndex(Col);
  if (Field < 0 || D->RecordCount() == 0) return;
  try {
    if (FPaintRow != Row || !FPaint) {
      FPaintValues = D->RowValues(Row);
      FPaintRow = Row;
      // A field the table lacks gives a null value instead of an error.
      const auto ValueOf = [&](const char* Name) {
        const int F = D->FindField(Name);
        return F >= 0 && static_cast<size_t>(F) < FPaintValues.size() ? FPaintValues[static_cast<size_t>(F)]
                                                                       : DbValue();
      };
      auto P = std::make_unique<TPaintRow>();
      TDriveTimesLookSettings& S = P->Settings;
      S.WindowColor = FReportHooks.MainColor ? FReportHooks.MainColor() : 0x00FFFFFF;
      S.ShadeColor = Options.Paint.ShadedColor;
      S.TeamCars = Options.Paint.TeamCars;
      S.TeamCarColor = Options.Paint.TeamCarColor;
      S.HighlightColor = Options.Paint.HighlightColor;
      S.CarColorRows = Checked("mnuCarColorRows");
      S.LastWindow = Checked("mnuLastWindow");
      // ResetColumns hides a column by giving it width 0, so the width tells whether this one is
      // seen.
      S.TimeToMinShown = dbgResults->FieldWidth(D->FindField("TimeToMin")) > 0;
      S.ShowHours = Checked("mnuShowHours");
      S.TimesInTOD = Checked("mnuTOD");
      S.TotalTimeMs = Checked("mnuExpandTotalTime");
      S.ShowMinutes = Options.ShowMinutes;
      P->Status = ValueOf("Status").AsString();
      const DbValue Number = ValueOf("Car");
      // Taken only for the shared part and held to the end of this block; the remaining cells of
      // the row are drawn without it.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      S.DefaultCarColor = DefaultCarColor;
      S.Decimals = ViewSession.Decimals;
      S.ElapsedSeconds = ViewSession.ElapsedSeconds;
      S.TimeToGoSeconds = ViewSession.TimeToGoSeconds;
      // The difference is in days: a start half a day after StartDate gives 43200 seconds, which
      // is noon.
      S.StartTodSeconds = (ViewSession.StartDateTime - ViewSession.StartDate) * 86400.0;
      // A row without a number, or whose car is not found, leaves Car.Known at its default.
      const int32_t I = Number.IsNull() ? -1 : FindCompetitor(Trim(Number.AsString()));
      if (I >= 0) {
        const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
        P->Car.Known = true;
        P->Car.Number = C.Number;
        P->Car.Status = C.Status;
        P->Car.CarColor = C.CarColor;
        P->Car.PenColor = C.PenColor;
        P->Car.ClassColor = GetClassColor(C.ClassName);
      }
      FPaint = std::move(P);
    }
    const TFieldKind K = D->Kind(Field);
    // Field kinds other than float and integer are treated as text.
    const TDriveTimesKind Kind = K == TFieldKind::Float     ? TDriveTimesKind::Float
                                 : K == TFieldKind::Integer ? TDriveTimesKind::Integer
                                                            : TDriveTimesKind::Text;
    const TDriveTimesLook L = DriveTimesCellLook(FPaint->Settings, D->FieldName(Field), Kind,
                                                 FPaintValues[static_cast<size_t>(Field)], Row, Col, FPaint->Status,
                                                 FPaint->Car);
    Look.Background = L.Background;
    Look.TextColor = L.TextColor;
    Look.Text = L.Text;
    Look.Indent = L.Indent;
    Look.Alignment = L.Alignment == TDriveTimesAlign::Right    ? TCellAlign::Right
                     : L.Alignment == TDriveTimesAlign::Center ? TCellAlign::Center
                                                               : TCellAlign::Left;
  } catch (const std::exception&) {
    // Exceptions must not leave a Qt paint event, so the failure is shown in the title, where it
    // does not trigger further prompts.
    setWindowTitle("Error accessing Car No");
  }
}

// Ctrl and a left click on a "Rating" cell open the rating box. The event is passed on in every
// case, so the grid still sees the release and ends its own mouse handling.
bool TfrmDriveTimesReport::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == dbgResults->Viewport() && Event->type() == QEvent::MouseButtonRelease) {
    auto* M = static_cast<QMouseEvent*>(Event);
    if (M->button() == Qt::LeftButton && (M->modifiers() & Qt::ControlModifier)) {
      const TGridCoord C = dbgResults->MouseToCell(M->position().toPoint());
      IGridDataset* D = dbgResults->Dataset();
      const int Field = dbgResults->FieldIndex(C.Col);
      if (D && C.Row >= 1 && C.Col < dbgResults->ColCount() - 1 && Field >= 0 && D->FieldName(Field) == "Rating")
        AssignRating(C.Row);
    }
  }
  return TAnalysisWindow::eventFilter(Watched, Event);
}

void TfrmDriveTimesReport::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // A spontaneous show comes from the window system, as when a minimized window is restored; the
  // form is then still set up and is not started again.
  if (!Event->spontaneous()) FormShow();
}

void TfrmDriveTimesReport::hideEvent(QHideEvent* Event) {
  TAnalysisWindow::hideEvent(Event);
  // A hide event also comes when the window is minimized or its parent is hidden. isHidden is then
  // false, and the table is kept for when the window returns.
  if (!isHidden()) return;
  tmrUpdateDisplay.stop();
  DropTable();
}

void TfrmDriveTimesReport::closeEvent(QCloseEvent* Event) {
  // Stopped before the base class handles the event, so no refresh runs while the window closes.
  tmrUpdateDisplay.stop();
  TAnalysisWindow::closeEvent(Event);
}
