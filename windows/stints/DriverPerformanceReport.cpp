/*
 * Compares the drivers of the chosen cars over two adjustable lap counts, CountA and CountB, in a
 * grid. A refresh goes through FormShowBody to RefreshReport, which reads driver and car pairs
 * from the session database, filters them by rating, works out figures from the model's laps and
 * writes the rows to Core's table. The grid shows that table through FDataset, so the three are
 * taken apart in the order grid, dataset, table. Model data is read under short TModelReadGuard
 * blocks that end before a prompt opens or rows are written. Painting caches one row, and setting
 * FPaintRow to -1 makes it read afresh.
 */
#include "windows/stints/DriverPerformanceReport.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "common/StringHelpers.h"
#include "generated/MenuNames.h"
#include "model/BlockList.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/ModelView.h"
#include "model/ReplayCopy.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "store/SessionDatabase.h"
#include "windows/frame/core/DriverClassFile.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/stints/ReportTitles.h"

namespace {

// Used both as the form name and as the ratings section, so a change here moves the two together.
constexpr const char* kPerformanceSection = "frmDriverPerformance";
constexpr const char* kLayoutFile = "DriverPerformanceReport.dbg";

// A free function, because the base class needs the traits in its constructor, before the members
// of this window exist.
TAnalysisWindow::TTraits PerformanceTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = kPerformanceSection;
  T.Caption = kDriverPerformanceCaption;
  T.WritesDockParentClass = true;
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::DriverPerformance;
  T.ClassAllItem = mnu::AllClasses;
  T.RatingsSection = kPerformanceSection;
  return T;
}

}  // namespace

// What the cells of one row read besides their values: the options and
// the row's car.
struct TfrmDriverPerformance::TPaintRow {
  TDriverPerformanceLookSettings Settings;
  // Filled only when the model knows the row's car; otherwise it keeps its default values.
  TDriverPerformanceCar Car;
};

// The list is built on the first call and then shared. The names are keys: the MenuClick handler
// compares them and Checked() looks options up by them, so a renamed row must be renamed there
// too. A name that the handler doesn't list goes to toggleMenuItem as an option.
const std::vector<TMenuRow>& DriverPerformanceMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false) {
      R.push_back({.Name = Name, .Caption = Caption, .Checkable = true, .Checked = On});
    };
    Cmd("mnuHideColumn", "Hide Column");
    Cmd("mnuResetColumns", "Reset Columns");
    Check("mnuShowAll", "Show All Cars");
    R.push_back({.Name = "mnuRatings", .Caption = "Driver Ratings", .SubMenu = true});
    // Only the "All" row is fixed; RefreshReport adds the other ratings through RatingItem as it
    // meets them.
    R.push_back({.Parent = "mnuRatings", .Name = "mnuAllRatings", .Caption = "All", .Checkable = true, .Checked = true});
    Check("mnuExcludeOtherClasses", "Exclude Other Classes", true);
    R.push_back({.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true});
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"});
    R.push_back({.Name = "N1", .Caption = "-"});
    Check("mnuCarColorRows", "Car Color Rows");
    Cmd("mnuSetLapsToCompare", "Set # Laps To Compare");
    Cmd("mnuSetFont", "Set Font");
    R.push_back({.Name = "N2", .Caption = "-"});
    Cmd("mnuUpdateCarList", "Update Car List", "F6");
    Cmd("mnuRefresh", "Refresh", "F5");
    Cmd("mnuSaveCSV", "Save CSV");
    Cmd("mnuCopyToClipboard", "Copy To Clipboard");
    Cmd("mnuPrint", "Print");
    Cmd("Savelayout1", "Save layout");
    Cmd("LoadLayout1", "Load Layout");
    Cmd("mnuClose", "Close");
    return R;
  }();
  return Rows;
}

// Bases are initialised before members, so TAnalysisWindow receives Hooks while it is still whole
// and the move into FHooks comes afterwards.
TfrmDriverPerformance::TfrmDriverPerformance(TAnalysisHooks Hooks, TReportHooks ReportHooks)
    : TAnalysisWindow(PerformanceTraits(), Hooks), Core(0), FHooks(std::move(Hooks)), FReportHooks(std::move(ReportHooks)) {
  setWindowTitle(kDriverPerformanceCaption);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  dbgResults = new TDbGrid(this);
  dbgResults->setObjectName("dbgResults");
  Layout->addWidget(dbgResults);
  SetGrip(*dbgResults);
  SetMenuRows(DriverPerformanceMenuRows());
  AttachPopupMenu(*dbgResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  ApplyFont(QFont("Tahoma", 8));
  resize(640, 480);
  Refresh = [this] { FormShowBody(); };
  FontChanged = [this](const QFont& F) { ApplyFont(F); };
  // An exception from a command ends here as an error message instead of travelling on into Qt's
  // event handling.
  MenuClick = [this](const std::string& Item) {
    try {
      if (Item == "mnuHideColumn") HideColumn(*dbgResults);
      else if (Item == "mnuResetColumns") ResetColumns();
      else if (Item == "mnuSetLapsToCompare") SetLapsToCompare();
      else if (Item == "mnuSetFont") SetFont(*dbgResults);
      else if (Item == "mnuUpdateCarList") UpdateCarList();
      else if (Item == "mnuRefresh") FormShow();
      else if (Item == "mnuSaveCSV") SaveCSV(nullptr, dbgResults);
      else if (Item == "mnuCopyToClipboard") CopyToClipboard(nullptr, dbgResults, false, 3);
      else if (Item == "mnuPrint") {
        int32_t Decimals = 3;
        {
          // The value is copied out in a block of its own, so the guard is gone before the print
          // command runs.
          TModelReadGuard G;
          Decimals = G.View().LiveSession().Decimals;
        }
        mnuPrintClick(nullptr, dbgResults, Decimals);
      } else if (Item == "Savelayout1") Savelayout1Click(*dbgResults, kLayoutFile);
      else if (Item == "LoadLayout1") {
        // A result below 6 brings the default columns back, the same limit that RefreshReport
        // applies. SetTitles then puts the current counts into the headings, whatever titles the
        // layout brought.
        if (LoadLayout1Click(*dbgResults, kLayoutFile) < 6) ResetColumns();
        SetTitles();
      } else if (Item == "mnuClose") mnuCloseClick();
      else toggleMenuItem(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  LoadOwnSettings = [this](const IniFile& Ini, const std::string& S) {
    CountA = Ini.ReadFloat(S, "CountA", kDefaultCountA);
    CountB = Ini.ReadFloat(S, "CountB", kDefaultCountB);
    const QFont Grid = dbgResults->font();
    // The grid's present font is the fallback. Qt reports a point size of -1 for a font sized in
    // pixels, hence the 8.
    QFont F(Q(Ini.ReadString(S, "Font", Grid.family().toStdString())),
            Ini.ReadInteger(S, "FontSize", Grid.pointSize() > 0 ? Grid.pointSize() : 8));
    ApplyFont(F);
  };
  SaveOwnSettings = [this](IniFile& Ini, const std::string& S) {
    Ini.WriteFloat(S, "CountA", CountA);
    Ini.WriteFloat(S, "CountB", CountB);
    Ini.WriteString(S, "Font", font().family().toStdString());
    Ini.WriteInteger(S, "FontSize", font().pointSize());
    // The grid's columns go with the settings (more than 2 of them).
    if (dbgResults->Dataset() && dbgResults->Columns().size() > 2) {
      std::string Error;
      dbgResults->SaveColumns(LayoutFile(), &Error);
    }
  };
  PopupOwnItems = [this] {
    ::SetVisible(Menus(), "mnuRatings", true);
    ::SetVisible(Menus(), "mnuAllRatings", true);
  };
  dbgResults->SetDrawCellHandler(
      [this](int Col, int Row, const TCellState&, TCellLook& Look) { Paint(Col, Row, Look); });
  // Each press first disables "Hide Column" and forgets the active column; only a right press on a
  // column sets them again, so the command can't act on a column from an earlier click. A left
  // press on row 0, the title row, sorts.
  QObject::connect(dbgResults, &TStringGrid::mousePressed, this,
                   [this](Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint At) {
                     const TGridCoord C = dbgResults->MouseToCell(At);
                     Menus().SetEnabled(Menus().Find("mnuHideColumn"), false);
                     ActiveColumn = -1;
                     if (Button == Qt::RightButton && C.Col >= 0) {
                       ActiveColumn = C.Col;
                       Menus().SetEnabled(Menus().Find("mnuHideColumn"), true);
                     }
                     if (Button == Qt::LeftButton && C.Row == 0 && C.Col >= 0) TitleClick(C.Col);
                   });
  // Button releases reach eventFilter this way, while presses arrive through the signal above.
  dbgResults->Viewport()->installEventFilter(this);
  if (FHooks.DataFolder) OpenDriverClassFileForReport(FHooks.DataFolder());
}

// The grid is a child widget, which Qt deletes only after this body has run, so it has to let go
// of the dataset first. The dataset was built over Core's table and therefore goes before the
// table.
TfrmDriverPerformance::~TfrmDriverPerformance() {
  dbgResults->SetDataset(nullptr);
  FDataset.reset();
  Core.Drop();
}

std::string TfrmDriverPerformance::LayoutFile() const {
  return LayoutFilePath(kLayoutFile, FHooks.SettingsBase ? FHooks.SettingsBase() : std::string());
}

// Both fonts are set because the settings are saved from the window's font, and RefreshReport and
// ResetColumns copy that font back to the grid. A font given to the grid alone would be lost at
// the next refresh.
void TfrmDriverPerformance::ApplyFont(const QFont& Font) {
  setFont(Font);
  dbgResults->setFont(Font);
}

std::string TfrmDriverPerformance::CountField(bool First) const { return CountText(First ? CountA : CountB); }

void TfrmDriverPerformance::FormShowBody() {
  if (FReportHooks.MainColor) {
    QPalette P = palette();
    const TColor C = FReportHooks.MainColor();
    // TColor holds red in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
    // 128 and blue 255.
    P.setColor(QPalette::Window, QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
    setPalette(P);
  }
  // A typed list stays until an option is clicked.
  if (!FTypedCars) BuildCarList();
  RefreshReport();
}

// Replaces Cars with the list that the menu options and the team's class give. The guard covers
// only the model access, and L is declared outside it so that the result outlives the block.
void TfrmDriverPerformance::BuildCarList() {
  TCarListRules R;
  R.TeamCars = Options.Paint.TeamCars;
  R.ShowAllCars = Checked("mnuShowAll");
  R.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  R.AddSelected = true;
  const IMenuItems& Items = Menus();
  R.ClassChecked = [&Items](const std::string& Name) { return ClassChecked(Items, Name); };
  TCarList L;
  {
    TModelReadGuard G;
    R.TeamClassName = G.View().TeamCar().ClassName;
    R.TeamClassIndex = G.View().TeamCar().ClassIndex;
    L = ::BuildCarList(G.View().ViewCompetitors(), R);
  }
  Cars = L.Cars;
  // The next refresh builds the list with the option on.
  if (L.CheckShowAllCars) ::SetChecked(Menus(), "mnuShowAll", true);
}

void TfrmDriverPerformance::TeamCarChanged() {
  // A hidden window can skip this, because showEvent runs FormShow when it is next shown.
  if (!isVisible()) return;
  DropTable();
  if (!FTypedCars) BuildCarList();
  RefreshReport();
}

// Everything that leans on the table goes before it. Until RefreshReport creates a new one
// Core.Table() may be null, which is why AssignRating and TitleClick test it. RefreshReport
// removes no rows itself, so this is also how the rows of cars that left the list disappear.
void TfrmDriverPerformance::DropTable() {
  Figures.Clear();
  dbgResults->SetDataset(nullptr);
  FDataset.reset();
  FPaintRow = -1;
  Core.Drop();
}

// Core's table must exist, as it is dereferenced unchecked; RefreshReport calls this only after
// Core.Create() returned true.
void TfrmDriverPerformance::ShowTable() {
  FDataset = std::make_unique<TDbTableDataset>(*Core.Table());
  FPaintRow = -1;
  dbgResults->SetDataset(FDataset.get());
}

// The field names Top_A and Top_B are fixed while their headings follow the counts. The labels are
// set on the dataset and again on the columns the grid already has, since a loaded layout may have
// brought other titles.
void TfrmDriverPerformance::SetTitles() {
  const std::string A = CountTitle(CountA), B = CountTitle(CountB);
  if (FDataset) {
    FDataset->SetDisplayLabel("Top_A", A);
    FDataset->SetDisplayLabel("Top_B", B);
  }
  // This is a copy, so the new titles take effect only through SetColumns.
  std::vector<TDbGridColumn> Columns = dbgResults->Columns();
  for (TDbGridColumn& C : Columns) {
    if (C.FieldName == "Top_A") C.Title = A;
    if (C.FieldName == "Top_B") C.Title = B;
  }
  dbgResults->SetColumns(Columns);
}

void TfrmDriverPerformance::ResetColumns() {
  if (!dbgResults->Dataset()) return;
  try {
    dbgResults->DefaultColumns();
    // The font has to be in place before the metrics below are taken from it, or the widths would
    // fit another font.
    dbgResults->setFont(font());
    std::vector<TDbGridColumn> Columns = dbgResults->Columns();
    const TMenuItem Ratings = Menus().Find("mnuRatings");
    const size_t RatingItems = Ratings == NoMenuItem ? 0 : Menus().Children(Ratings).size();
    const QFontMetrics M(dbgResults->font());
    for (TDbGridColumn& C : Columns) {
      const std::optional<std::string> Sample = DriverPerformanceColumnSample(C.FieldName, RatingItems);
      // A sample text 40 pixels wide gives a column of 50; a field without a sample gets width 0.
      C.Width = Sample ? M.horizontalAdvance(Q(*Sample)) + 10 : 0;
    }
    dbgResults->SetColumns(Columns);
    SetTitles();
  } catch (const std::exception&) {
  }
}

// Works in stages so that the model is not locked during menu changes or table writes: prepare the
// table, read the pairs, filter by rating, compute the figures, write the rows. Both ways out call
// Done, which restores the caption and the grid's position.
void TfrmDriverPerformance::RefreshReport() {
  setWindowTitle(kCalculatingCaption);
  if (Cars.empty()) BuildCarList();
  dbgResults->setFont(font());
  // The grid, the sort index and the columns are set up only when Create() returns true; on other
  // refreshes the user's columns stay as they are.
  if (Core.Create()) {
    ShowTable();
    if (!Sort.SortField.empty()) FindOrCreateSortIndex(*Core.Table(), Sort);
    // The defaults come first and a saved layout then replaces them. If fewer than 6 columns are
    // left after that, the defaults are put back.
    ResetColumns();
    if (std::filesystem::exists(LayoutFile())) {
      std::string Error;
      dbgResults->LoadColumns(LayoutFile(), &Error);
    }
    if (dbgResults->Columns().size() < 6) ResetColumns();
  }
  // The grid's place: the last ten rows follow the end, else the row stays.
  DbTable* T = Core.Table();
  const int Before = T ? T->RecNo() : 0;
  // Measured before the new rows are written. Of 100 rows, record 91 follows the end and record 90
  // stays where it is; a table with fewer than ten rows, even a new empty one, follows the end.
  const bool FollowEnd = T && Before > T->RecordCount() - 10;
  // The cached row is dropped because its values may have changed under the same row number. The
  // old position is clamped to the present rows, so a position of 0 becomes 1.
  const auto Done = [this, FollowEnd, Before] {
    FPaintRow = -1;
    dbgResults->Refresh();
    if (IGridDataset* D = dbgResults->Dataset(); D && D->RecordCount() > 0) {
      const int N = D->RecordCount();
      D->SetRecNo(FollowEnd ? N : std::clamp(Before, 1, N));
    }
    SetTitles();
    setWindowTitle(kDriverPerformanceCaption);
  };
  if (T) {
    T->SetFilter({});
    T->SetFiltered(false);
  }
  // There is nothing to compute, but Done must still replace the "calculating" caption set at the
  // top.
  if (Cars.empty() || !T) {
    Done();
    return;
  }
  // The drivers of the cars' stints (the feed pump writes the table).
  std::vector<TDriverCarPair> Pairs;
  {
    TModelReadGuard G;
    if (SessionDatabase && SessionDatabase->IsOpen()) {
      try {
        // If the read throws, Pairs stays empty: no row is written and those already in the table
        // remain.
        Pairs = ReadDriverCarPairs(*SessionDatabase, Cars);
      } catch (const DbError&) {
      }
    }
  }
  // Each driver's rating and whether it is reported (its item made when
  // new), outside the lock.
  struct TWanted {
    TDriverCarPair Pair;
    std::string Rating;
  };
  std::vector<TWanted> Wanted;
  const bool ShowAll = Checked("mnuShowAll");
  for (const TDriverCarPair& P : Pairs) {
    const std::string Rating = DriverClassFile ? DriverClassFile->Classification(P.Driver) : std::string();
    // Called for each pair before the test below, so a rating met for the first time has its menu
    // item when RatingCounts asks about it.
    RatingItem(Rating);
    setWindowTitle(Q(CalculatingCaption(P.Number, P.Driver)));
    // "Show All Cars" overrides the rating filter as well as widening the car list.
    if (ShowAll || RatingCounts(Rating)) Wanted.push_back({P, Rating});
  }
  // The figures from the view's laps, in one read.
  std::vector<TDriverPerformanceRow> Rows;
  Rows.reserve(Wanted.size());
  {
    TModelReadGuard G;
    const TModelView& V = G.View();
    // A factor of zero or less is replaced by 1, so the figures are never worked out with it.
    const double TF = V.LiveSession().TimeFactor > 0 ? V.LiveSession().TimeFactor : 1;
    // The two lists are compared by address: when the view's list is not the live one, a replay is
    // being shown.
    const bool Replayed = &V.ViewCompetitors() != &V.LiveCompetitors();
    // Taken once under the guard, so all drivers of this pass and the KeepOnly call after the loop
    // use the same point.
    const uint64_t Point = BlockListReadPoint();
    for (const TWanted& W : Wanted) {
      TDriverPerformanceRow R;
      R.Car = W.Pair.Number;
      R.Driver = W.Pair.Driver;
      R.Rating = W.Rating;
      const int32_t I = V.FindLiveCar(W.Pair.Number);
      const TCompetitorInfo* Car = I >= 0 ? V.ViewCar(I) : nullptr;
      if (Car) {
        // Count limits how many entries of this array are used. In a replay, a car on lap 20 with
        // 50 entries gets 21, and with only 15 entries gets 15; a negative lap number is treated
        // as 0.
        const TLapTimesArray& Laps = ViewLapTimes(static_cast<size_t>(I));
        // A replay shows the laps up to its point only.
        const size_t Count =
            Replayed ? std::min(static_cast<size_t>(std::max(Car->Laps, 0)) + 1, Laps.size()) : Laps.size();
        R.Figures = Figures.Figures(R.Car, R.Driver, Laps, ViewLapsByTime(static_cast<size_t>(I)), Count, CountA, CountB,
                                    TF, Point);
        R.Class = Car->ClassName;
      }
      // A driver without counted laps gets no row. That includes a driver whose car the view
      // doesn't have, as the figures then keep their defaults.
      if (R.Figures.Counted > 0) Rows.push_back(std::move(R));
    }
    Figures.KeepOnly(Point);
  }
  // The rows were collected first so that the table is written after the guard has been released.
  for (const TDriverPerformanceRow& R : Rows) Core.Write(R);
  Done();
}

// The order matters: the class ticks are set before BuildCarList reads them, and the table is
// dropped before FormShow fills it for the new list. Clearing FTypedCars ends the hold of a typed
// list, so the options decide again. The setup page is told last, if that service exists.
void TfrmDriverPerformance::toggleMenuItem(const std::string& Sender) {
  if (Sender == mnu::AllClasses) CheckAllClasses(Menus(), mnu::AllClasses);
  FTypedCars = false;
  BuildCarList();
  SaveSettings(nullptr, "");
  DropTable();
  FormShow();
  dbgResults->Viewport()->update();
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabDriverPerformanceShow(Sender);
}

void TfrmDriverPerformance::SetLapsToCompare() {
  if (FHooks.Prompts) {
    // The pointers let an accepted answer go straight into the member. A refused answer ends the
    // loop: refusing the first leaves CountB unasked, while refusing the second keeps the new
    // CountA.
    for (double* Count : {&CountA, &CountB}) {
      const std::string Answer = FHooks.Prompts->InputBox(kCountCaption, CountPrompt(*Count), CountText(*Count));
      if (!ReadCountAnswer(Answer, *Count)) break;
    }
  }
  FormShow();
}

// Lets the user type the cars to report. The old table is dropped before the refresh so that cars
// no longer listed don't keep their rows.
void TfrmDriverPerformance::UpdateCarList() {
  if (!FHooks.Prompts) return;
  std::string Default;
  // Cars 7 and 12 are offered as "7,12".
  for (size_t I = 0; I < Cars.size(); ++I) Default += (I ? "," : "") + Cars[I];
  Cars.clear();
  // The box waits without a model guard, so the model isn't locked while the user types.
  const std::string Answer = FHooks.Prompts->InputBox(kUpdateCarListCaption, kUpdateCarListPrompt, Default);
  ::SetChecked(Menus(), "mnuShowAll", false);
  {
    TModelReadGuard G;
    const TSessionInfo& S = G.View().LiveSession();
    setWindowTitle(Q(UpdateCarListCaption(Docked(), S.EventName, S.TrackName, S.SessionCode, S.ElapsedSeconds)));
  }
  DropTable();
  {
    TModelReadGuard G;
    AddCarsFromAnswer(Cars, Answer, G.View().ViewCompetitors());
  }
  // An answer that yields no car leaves this false, and RefreshReport then builds the list from
  // the menu options.
  FTypedCars = !Cars.empty();
  RefreshReport();
  FormShow();
}

// Changes a driver's rating in the shown row and in the driver class file. RecNo counts from 1,
// and a number outside the table is ignored. Driver and car are copied before the prompt, because
// afterwards the row is found again by these values and not by its number.
void TfrmDriverPerformance::AssignRating(int RecNo) {
  DbTable* T = Core.Table();
  if (!T || !FHooks.Prompts || RecNo < 1 || RecNo > T->RecordCount()) return;
  T->SetRecNo(RecNo);
  const DbValue DriverValue = T->Get("Driver");
  const DbValue CarValue = T->Get("Car");
  if (DriverValue.IsNull()) return;
  const std::string Driver = DriverValue.AsString();
  const DbValue Current = T->Get("Rating");
  const std::string Answer = Trim(FHooks.Prompts->InputBox(
      "Assign Driver Classification", Driver + " Classification", Current.IsNull() ? "" : Current.AsString()));
  // The table may have been dropped while the box was open.
  if ((T = Core.Table()) != nullptr && T->Locate("Driver;Car", {DriverValue, CarValue})) {
    try {
      T->Edit();
      T->Set("Rating", DriverPerformanceFieldText("Rating", Answer));
      T->Post();
      // The edit above went round Core.Write, so Core has to be told of it.
      Core.ForgetWritten();
    } catch (const DbError&) {
      // Only an edit still open is cancelled; the error may have come before editing began.
      if (T->State() == DbState::Edit) T->Cancel();
    }
  }
  // Done even if the row is gone: RefreshReport takes ratings from this file, so the file is what
  // carries the answer into later refreshes.
  if (DriverClassFile) {
    std::string Error;
    if (!DriverClassFile->SetClassification(Driver, Answer, &Error)) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
  }
  FPaintRow = -1;
  dbgResults->Refresh();
}

// The grid column is translated to a dataset field first, as the two orders can differ once
// columns are hidden or a layout is loaded. Sorting moves rows, so the cached paint row is given
// up.
void TfrmDriverPerformance::TitleClick(int Col) {
  const int Field = dbgResults->FieldIndex(Col);
  IGridDataset* D = dbgResults->Dataset();
  if (!D || Field < 0 || !Core.Table()) return;
  FPaintRow = -1;
  SelectIndex(*Core.Table(), D->FieldName(Field), dbgResults);
}

// Runs for each cell, so the options, the row's values and its car are read once per row and
// reused for the other cells. An exception leaves the cell with the look it has so far instead of
// breaking off the painting.
void TfrmDriverPerformance::Paint(int Col, int Row, TCellLook& Look) {
  if (PaintReportTitle(Row, Look)) return;
  IGridDataset* D = dbgResults->Dataset();
  if (!D || Row < 1) return;
  const int Field = dbgResults->FieldIndex(Col);
  if (Field < 0 || D->RecordCount() == 0) return;
  try {
    if (FPaintRow != Row || !FPaint) {
      FPaintValues = D->RowValues(Row);
      FPaintRow = Row;
      auto P = std::make_unique<TPaintRow>();
      TDriverPerformanceLookSettings& S = P->Settings;
      S.WindowColor = FReportHooks.MainColor ? FReportHooks.MainColor() : 0x00FFFFFF;
      S.ShadeColor = Options.Paint.ShadedColor;
      S.TeamCars = Options.Paint.TeamCars;
      S.TeamCarColor = Options.Paint.TeamCarColor;
      S.HighlightColor = Options.Paint.HighlightColor;
      S.CarColorRows = Checked("mnuCarColorRows");
      S.ShowMinutes = Options.ShowMinutes;
      const int CarField = D->FindField("Car");
      // A dataset without a Car field, or a row too short to hold it, gives a null value; the car
      // then stays unknown and no model lookup is made.
      const DbValue Number =
          CarField >= 0 && static_cast<size_t>(CarField) < FPaintValues.size() ? FPaintValues[static_cast<size_t>(CarField)]
                                                                                : DbValue();
      const std::string Car = Number.IsNull() ? std::string() : Trim(Number.AsString());
      {
        // The car's colours and numbers are copied under the guard, so later cells of the row are
        // painted without locking the model.
        TModelReadGuard G;
        S.DefaultCarColor = DefaultCarColor;
        S.Decimals = G.View().LiveSession().Decimals;
        const int32_t I = Car.empty() ? -1 : G.View().FindLiveCar(Car);
        if (const TCompetitorInfo* C = I >= 0 ? G.View().ViewCar(I) : nullptr) {
          P->Car.Known = true;
          P->Car.Number = C->Number;
          P->Car.CarColor = C->CarColor;
          P->Car.PenColor = C->PenColor;
          P->Car.ClassColor = GetClassColor(C->ClassName);
        }
      }
      FPaint = std::move(P);
    }
    const TFieldKind K = D->Kind(Field);
    // Whatever is neither float nor integer is treated as text.
    const TDriverPerformanceKind Kind = K == TFieldKind::Float     ? TDriverPerformanceKind::Float
                                        : K == TFieldKind::Integer ? TDriverPerformanceKind::Integer
                                                                   : TDriverPerformanceKind::Text;
    const TDriverPerformanceLook L = DriverPerformanceCellLook(FPaint->Settings, D->FieldName(Field), Kind,
                                                               FPaintValues[static_cast<size_t>(Field)], Row, FPaint->Car);
    Look.Background = L.Background;
    Look.TextColor = L.TextColor;
    Look.Text = L.Text;
    Look.Indent = L.Indent;
    Look.Alignment = L.Alignment == TDriverPerformanceAlign::Right ? TCellAlign::Right : TCellAlign::Center;
  } catch (const std::exception&) {
  }
}

// Handles Ctrl+left click on a Rating cell and keeps the active column right for the popup. The
// event is always passed on to the base class, so the grid's normal handling continues.
bool TfrmDriverPerformance::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == dbgResults->Viewport() && Event->type() == QEvent::MouseButtonRelease) {
    auto* M = static_cast<QMouseEvent*>(Event);
    const TGridCoord C = dbgResults->MouseToCell(M->position().toPoint());
    IGridDataset* D = dbgResults->Dataset();
    const int Field = dbgResults->FieldIndex(C.Col);
    if (M->button() == Qt::LeftButton && (M->modifiers() & Qt::ControlModifier)) {
      if (D && C.Row >= 1 && Field >= 0 && D->FieldName(Field) == "Rating") AssignRating(C.Row);
    } else if (M->button() == Qt::RightButton) {
      // A right click beside the last column must not leave a column marked for "Hide Column".
      const bool OnColumn = C.Col >= 0 && C.Col < dbgResults->ColCount();
      ActiveColumn = OnColumn ? C.Col : -1;
      Menus().SetEnabled(Menus().Find("mnuHideColumn"), OnColumn);
    } else {
      ActiveColumn = -1;
    }
  }
  return TAnalysisWindow::eventFilter(Watched, Event);
}

void TfrmDriverPerformance::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored; only a show made by the program refreshes the report.
  if (!Event->spontaneous()) FormShow();
}
