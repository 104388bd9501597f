/*
 * Drives the split analysis window: it copies menu ticks and options into the headless Core, has
 * it build a table from the live model, and puts the resulting texts, widths and colours into
 * sgdResults. A refresh runs SyncChecks, Core.FormShow and then FillGrid, which ends with
 * CopyPaintData so that painting works from copies of the model. In database mode the refresh
 * first hands over to a timer that reads one row a turn, and DatabaseReadStep starts a second
 * refresh once the rows are in. Menu clicks and double clicks on a title change checks or sort
 * order and fill the grid again.
 */
#include "windows/splits/SplitAnalysisWindow.h"

#include <QFontMetrics>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/SectionBests.h"
#include "model/Settings.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "windows/frame/core/DriverClassFile.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/splits/SplitGridViews.h"
#include "windows/splits/core/SplitMenus.h"

namespace {

TAnalysisWindow::TTraits F1Traits() {
  TAnalysisWindow::TTraits T = TSplitWindowBase::FamilyTraits("F1", "F1 - Best Splits Analysis");
  T.CloseHidesWhenDocked = true;
  T.ClassMenu = TClassMenuWindow::SplitAnalysis;
  T.RatingsShownBy = "mnuShowbyDrivers";
  T.DropsOnce = true;
  T.PopupOnActivate = true;
  return T;
}

}  // namespace

TF1::TF1(TAnalysisHooks Hooks, TF1Hooks Own)
    : TSplitWindowBase(F1Traits(), std::move(Hooks), std::move(Own), 8, SplitMenuRows(), "mnuCopyGraphicToClipBoard") {
  PopupOwnItems = [this] { ApplyEnabling(); };
  Refresh = [this] {
    // Taken before anything can return or throw, so the flag is used up by this pass and can't
    // leak into the next one.
    const bool R = TakeRefresh();
    ++FRebuilds;
    try {
      TakeMainColour();
      SyncChecks();
      Core.SessionDb = SessionDatabase;
      // First of two passes in database mode: it only starts the read and leaves the grid as it
      // is. DatabaseReadStep sets FDbReadDone before its Rebuild, which lets the second pass go on
      // to the fill. R travels with the read so that the second pass still knows a full refresh
      // was asked for.
      if (Core.Checks.UseDatabase && !FDbReadDone) {
        StartDatabaseRead(R);
        return;
      }
      // Good for one pass only: the next refresh in database mode has to read again.
      FDbReadDone = false;
      if (!Core.Checks.UseDatabase) FProgress.clear();
      TSplitOutcome O;
      std::string Caption;
      {
        // The table and the caption come from one view of the model. The guard ends before the
        // grid work, as FillGrid and SetColumnWidths take guards of their own.
        TModelReadGuard G;
        const TModelView& M = G.View();
        O = Core.FormShow(M, R);
        Caption = SplitCaption(Core.Checks, Core.AverageCount, isWindow(), M.ViewSession().SessionCode,
                               M.ViewSession().ElapsedSeconds);
      }
      setWindowTitle(Q(Caption));
      // SyncChecks takes ShowAll from the menu, and FillGrid calls it again below, so the tick has
      // to be in the menu by then.
      if (O.ShowAllChecked) ::SetChecked(Menus(), "mnuShowAll", true);
      if (O.Built) {
        sgdResults->SetDefaultRowHeight(QFontMetrics(sgdResults->font()).height() + 2);
        sgdResults->SetColCount(static_cast<int>(Core.Titles.size()));
        sgdResults->SetRowTexts(0, Core.Titles);
        SetColumnWidths();
      }
      FillGrid();
      // Widths are set a second time because they also go by the cell texts, which only the fill
      // brings in. A plain show leaves them to FillGrid, since SetColumnWidths is what
      // "mnuShowAllColumns" runs and would bring back hidden columns.
      if (R || O.Built) SetColumnWidths();
      // The table has just been made, so this read asks for no refresh. DatabaseReadStep stops the
      // timer before its Rebuild, so the read starts at once instead of being queued.
      if (O.ReadAgain) StartDatabaseRead(false);
    } catch (const std::exception& E) {
      ReportFailure(E);
    }
  };
  Core.Progress = [this](const std::string& Text) {
    FProgress.push_back(Text);
    setWindowTitle(Q(Text));
  };
  FDbTimer = new QTimer(this);
  // A zero interval fires whenever the event loop has worked off its pending events, so painting
  // and input go on between two rows.
  FDbTimer->setInterval(0);
  connect(FDbTimer, &QTimer::timeout, this, [this] { DatabaseReadStep(); });
  MenuClick = [this](const std::string& Item) {
    try {
      // The window's own items come first, then the shared ones. CommonMenuItem returns false for
      // an item it doesn't know, and only such an item is treated as a tick to toggle.
      if (Item == "mnuHideColumn") HideColumn(*sgdResults);
      else if (Item == "mnuShowAllColumns") SetColumnWidths();
      else if (Item == "mnuRecalculate") mnuRecalculateClick();
      else if (!CommonMenuItem(Item)) toggleMenuItem(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    try {
      const TGridPaintSettings& S = Options.Paint;
      if (Row == 0) {
        // The text is replaced here from Core.Titles, which is why PutTitleLook gets no aliases.
        if (Options.UseAlternateSectionNames)
          Look.Text = SplitTitleText(Core.Titles, Col, Core.Checks, Core.FirstSectionCol, Core.SectionColumns, true,
                                     FSectionNames);
        PutTitleLook(S, nullptr, Look);
        return;
      }
      const TSplitPaint P = SplitPaintOf(S, FWindowColor, Core.Checks.CarColorRows);
      const std::string Number = Trim(RowCar(Col, Row));
      TSplitCarColors Car;
      std::optional<uint32_t> Heat;
      // The rank sits two columns after its section group's first, with groups starting at column
      // 8. With 3 columns a group, column 12 gives (4 / 3) * 3 + 10 = 13. The max keeps the
      // division from a zero group size, and the leading columns 0 to 7 have no rank.
      const int RankCol =
          Col > 7 ? ((Col - 8) / std::max(1, Core.SectionColumns)) * Core.SectionColumns + 10 : -1;
      const std::string Rank = RankCol >= 0 ? sgdResults->Cell(RankCol, Row) : std::string();
      // The model as the last fill copied it: the paint takes no lock.
      if (const auto It = FCarColors.find(Number); It != FCarColors.end()) Car = It->second;
      // The grid can have other dimensions than at the last CopyPaintData, so both indexes are
      // checked before FHeat is read.
      if (static_cast<size_t>(Row) < FHeat.size() && static_cast<size_t>(Col) < FHeat[Row].size() &&
          !Look.Text.empty())
        Heat = FHeat[Row][Col];
      PutSplitLook(SplitCellLook(P, Core.Titles, Col, Row, Number, Car, Rank, Heat), sgdResults->font().pointSize(),
                   Look);
    } catch (const std::exception&) {
      // The cell stays as far as it got.
    }
  });
  // Without tracking, Qt sends mouse moves only while a button is held.
  sgdResults->Viewport()->setMouseTracking(true);
}

TF1::~TF1() = default;

void TF1::FormCreate() {
  if (!Checked("mnuCustomSections")) ::SetChecked(Menus(), "mnuStandardSections", true);
  ApplyEnabling();
}

bool TF1::DatabaseReading() const { return FDbTimer->isActive(); }

void TF1::StartDatabaseRead(bool Refresh) {
  // Added to, not overwritten: a plain request arriving after a full one must not cancel the full
  // refresh.
  FDbRefresh = FDbRefresh || Refresh;
  // A running read is not cut short. The request is remembered, and DatabaseReadStep begins a new
  // read after the current one has filled the grid.
  if (FDbTimer->isActive()) {
    FDbAgain = true;
    return;
  }
  FProgress.clear();
  // The cars only the database holds join the live list first, as one
  // write of the model; the rows are read after it.
  Core.JoinDatabaseCars();
  Core.BeginDatabaseRead();
  FDbTimer->start();
}

// One turn of the read does one thing: begin again, read one row, or finish. The checks stand in
// that order because rows of an outdated read are of no use once another database is in place.
void TF1::DatabaseReadStep() {
  try {
    if (Core.SessionDb != SessionDatabase) {
      // Another session database since the read began: it begins again.
      Core.SessionDb = SessionDatabase;
      FDbBegin = true;
    }
    if (FDbBegin) {
      // A read asked for during the last one, begun a turn after it ended.
      FDbBegin = false;
      FProgress.clear();
      Core.JoinDatabaseCars();
      Core.BeginDatabaseRead();
      return;
    }
    // A turn a row; the turn after the last one fills the grid, so that
    // every row's caption shows.
    if (Core.DatabaseReadPending()) {
      Core.ReadDatabaseRow();
      return;
    }
  } catch (const std::exception& E) {
    FDbTimer->stop();
    // Queued requests go too, so a failing database isn't tried again turn after turn. The grid
    // keeps its last contents.
    FDbRefresh = FDbAgain = FDbBegin = false;
    if (FOwn.MainCaption) FOwn.MainCaption(std::string("Error: Update F1 - ") + E.what());
    return;
  }
  FDbTimer->stop();
  // Copied and cleared before Rebuild, because Rebuild may itself start a read, and that one must
  // not inherit this refresh.
  const bool Refresh = FDbRefresh;
  FDbRefresh = false;
  FDbReadDone = true;
  Rebuild(Refresh);
  // Cleared here as well for a pass that failed before it reached its own reset; otherwise the
  // next refresh would skip its read.
  FDbReadDone = false;
  if (FDbAgain) {
    FDbAgain = false;
    // The new read is only marked here and begins on the timer's next turn, so the grid just
    // filled can be painted first.
    FDbBegin = true;
    FDbTimer->start();
  }
}

// Greys or hides the items that don't apply to the current mode without touching their ticks.
// SyncChecks applies the matching rules to the checks: by drivers, a ticked "mnuVsP1" stays ticked
// but counts as off, and works again when the mode is left.
void TF1::ApplyEnabling() {
  const bool Drivers = Checked("mnuShowbyDrivers");
  const auto Enable = [this](const char* Item, bool On) {
    const TMenuItem I = Menus().Find(Item);
    if (I != NoMenuItem) Menus().SetEnabled(I, On);
  };
  Enable("mnuBestRollingLap", !Drivers);
  Enable("mnuVsP1", !Drivers);
  Enable("mnuAverageTimes", !Drivers || Checked("mnuUseDatabase"));
  // The averages keep no lap, elapsed time or time of day.
  const bool Average = Checked("mnuAverageTimes");
  for (const char* Item : {"mnuIncludeLap", "mnuIncludeElapsedTime", "mnuIncludeTOD"}) {
    const TMenuItem I = Menus().Find(Item);
    if (I != NoMenuItem) Menus().SetVisible(I, !Average);
  }
}

// Brings menu ticks, options and class choices into Core, and has to run before Core builds or
// fills with them. The order of the first lines matters: AverageTimes needs UseDatabase and
// ShowByDrivers, and BestRollingLap needs AverageTimes.
void TF1::SyncChecks() {
  TSplitChecks& C = Core.Checks;
  C.UseDatabase = Checked("mnuUseDatabase");
  C.ShowByDrivers = Checked("mnuShowbyDrivers");
  // By drivers, averages need the database: with drivers and averages ticked but no database, this
  // is false. Where both are ticked and allowed, averages win over the rolling lap.
  C.AverageTimes = Checked("mnuAverageTimes") && (!C.ShowByDrivers || C.UseDatabase);
  C.BestRollingLap = Checked("mnuBestRollingLap") && !C.ShowByDrivers && !C.AverageTimes;
  C.ShowAll = Checked("mnuShowAll");
  C.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  C.VsP1 = Checked("mnuVsP1") && !C.ShowByDrivers;
  C.VsCar = Checked("mnuVsCar");
  C.ShowAsSpeed = Checked("mnuShowSpeed");
  C.SortBySections = Checked("mnuSortbyIndividualSections");
  C.HideSectionTimes = Checked("mnuHideSectionTimes");
  C.HideDeltas = Checked("mnuHideDeltas");
  C.HideSectionRank = Checked("mnuHideSectionRank");
  C.IncludeLap = Checked("mnuIncludeLap");
  C.IncludeElapsedTime = Checked("mnuIncludeElapsedTime");
  C.IncludeTOD = Checked("mnuIncludeTOD");
  C.Engine = Checked("mnuEngine");
  C.StandardSections = Checked("mnuStandardSections");
  C.IntermediateSections = Checked("mnuIntermediateSections");
  C.LogicalSections = Checked("mnuLogicalSections");
  C.SpeedTraps = Checked("mnuSpeedTraps");
  C.PitSections = Checked("mnuPitSections");
  C.CustomSections = Checked("mnuCustomSections");
  C.CarColorRows = Checked("mnuCarColorRows");
  C.HeatMap = Checked("mnuHeatMap");
  TSplitProgram& P = Core.Program;
  P.DeltaPercentage = Options.DeltaPercentage;
  P.ShowMinutes = Options.ShowMinutes;
  P.ReportDigits = Options.ReportsDigits;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // A global shared with the feed, so it is copied under the feed's lock.
    P.LapsToAverage = ::LapsToAverage;
  }
  Core.Choices.ClassShown = ClassShownRule();
  Core.Choices.Rating = OnceADriverClassification();
  Core.Choices.RatingCounts = OnceARatingCounts();
}

void TF1::SetColumnWidths() {
  // A font change or "mnuShowAllColumns" gets here without a refresh, so the checks are brought up
  // to date first.
  SyncChecks();
  sgdResults->SetGridLineWidth(0);
  // Names and types are copied out so that the measuring below runs without holding the model.
  std::vector<std::string> Names, Types;
  {
    TModelReadGuard G;
    for (const TSectionData& S : G.View().Track().SectionList) {
      Names.push_back(S.Name);
      Types.push_back(S.SectionType);
    }
  }
  const QFontMetrics M(sgdResults->font());
  const auto W = SplitColumnWidths(
      Core.Titles, Core.Checks, Core.FirstSectionCol, Core.SectionColumns,
      [](const std::string& T) {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        return FindSection(T);
      },
      Names, Types, [&M](const std::string& S) { return static_cast<int32_t>(M.horizontalAdvance(Q(S))); });
  // Stops at the shorter of the two, as the grid may have fewer columns than there are widths.
  for (size_t C = 0; C < W.size() && static_cast<int>(C) < sgdResults->ColCount(); ++C)
    sgdResults->SetColWidth(static_cast<int>(C), W[C]);
  // Every shown column as wide as its widest text; hidden ones stay hidden.
  ColumnAutoWidth(*sgdResults, kSplitAutoWidthMargin, false, true);
  FitWindow();
}

void TF1::FitWindow() {
  // Docked, the window is a child widget and its size is not its own to set.
  if (!isWindow()) return;
  const QSize Cells = GridCellsExtent(*sgdResults);
  // The window's size is its client area: the room around the grid's cells
  // (margins, frames, scroll bars while they show) comes on top, and 20
  // pixels to spare at least.
  const QWidget* View = sgdResults->Viewport();
  // A window 800 wide with a 770 wide viewport needs 30 around the cells; with a 790 wide viewport
  // the minimum of 20 applies.
  const int Around = std::max(20, width() - View->width());
  const int Above = std::max(20, height() - View->height());
  ResizeOnScreen(QSize(Cells.width() + Around, Cells.height() + Above));
}

// Puts Core's table into the grid without building it again, so a new sort order needs only this.
// With no table, or an empty result, the grid keeps what it shows.
void TF1::FillGrid() {
  if (!Core.ResultsTable()) return;
  SyncChecks();
  {
    TModelReadGuard G;
    FGrid = Core.FillGrid(G.View());
  }
  FSectionNames = FHooks.TrackSections ? FHooks.TrackSections() : TTrackSectionNames{};
  if (FGrid.Cells.empty()) return;
  // The core may have changed its titles while filling; the column count follows them, and the
  // widths are set afresh below.
  if (FGrid.RecomputeAsked) sgdResults->SetColCount(static_cast<int>(Core.Titles.size()));
  sgdResults->SetRowCount(static_cast<int>(FGrid.Cells.size()));
  size_t Cols = 0;
  // Rows may differ in length, so the longest decides, and the count is only raised here.
  for (const auto& R : FGrid.Cells) Cols = std::max(Cols, R.size());
  if (static_cast<int>(Cols) > sgdResults->ColCount()) sgdResults->SetColCount(static_cast<int>(Cols));
  for (size_t R = 0; R < FGrid.Cells.size(); ++R) sgdResults->SetRowTexts(static_cast<int>(R), FGrid.Cells[R]);
  if (FGrid.RecomputeAsked) {
    SetColumnWidths();
  } else {
    // A text grown since the widths were set widens its column.
    ColumnAutoWidth(*sgdResults, kSplitAutoWidthMargin, false, true);
    FitWindow();
  }
  // Must follow the texts: it finds each cell's car by the number standing in the grid, and the
  // repaint after it draws from these copies.
  CopyPaintData();
  sgdResults->Invalidate();
}

// Looks up everything the painter needs under one guard. Row 0 gets no heat entries, and a number
// without a live car gets no colour entry, so the painter falls back to a default TSplitCarColors.
void TF1::CopyPaintData() {
  const TGridPaintSettings& S = Options.Paint;
  FCarColors.clear();
  FHeat.assign(static_cast<size_t>(std::max(0, sgdResults->RowCount())), {});
  // Each number is searched for once per fill, even when it stands in many rows or section groups.
  std::map<std::string, int32_t> Indexes;
  TModelReadGuard G;
  const TModelView& M = G.View();
  const bool Heat = Core.Checks.HeatMap && !Core.Checks.ShowAsSpeed;
  for (int Row = 1; Row < sgdResults->RowCount(); ++Row) {
    auto& Heats = FHeat[static_cast<size_t>(Row)];
    Heats.assign(static_cast<size_t>(std::max(0, sgdResults->ColCount())), std::nullopt);
    // The car of a cell is its row's (or its section group's) number: read
    // once for the cells of the same number column.
    int CarCol = -1;
    std::string Number;
    int32_t Index = -1;
    const TCompetitorInfo* C = nullptr;
    for (int Col = 0; Col < sgdResults->ColCount(); ++Col) {
      // In the plain order RowCarCol gives 2 throughout, so a row needs one lookup; sorted by
      // sections, each group needs its own. Starting CarCol at -1 makes the first cell look its
      // car up.
      if (const int NumberCol = RowCarCol(Col); NumberCol != CarCol) {
        CarCol = NumberCol;
        Number = Trim(sgdResults->Cell(CarCol, Row));
        auto Found = Indexes.find(Number);
        if (Found == Indexes.end()) Found = Indexes.emplace(Number, M.FindLiveCar(Number)).first;
        Index = Found->second;
        C = M.LiveCar(Index);
        if (C) FCarColors.try_emplace(Number, TSplitCarColors{true, C->CarColor, C->PenColor, GetClassColor(C->ClassName)});
      }
      if (!C || !Heat || Col <= 7) continue;
      const std::string Text = sgdResults->Cell(Col, Row);
      if (Text.empty()) continue;
      const std::string Title = Col < static_cast<int>(Core.Titles.size()) ? Core.Titles[Col] : std::string();
      const int32_t Sec = FindSection(Title);
      // Averages are compared through the times in the filled table, which FilledTime supplies;
      // otherwise the model, the car and the section are enough.
      const auto Pct =
          Core.Checks.AverageTimes
              ? SplitHeatPercentAveraged(
                    M, Index, Sec, S.ExcludeOtherClasses,
                    [this, &Title](const std::string& No) { return Core.FilledTime(No, Title); }, Text)
              : SplitHeatPercent(M, Index, Sec, S.ExcludeOtherClasses);
      if (!Pct) continue;
      const int32_t Row6 = SplitHeatRow(::HeatMap, *Pct);
      // A negative row means no colour fits, and the cell stays without heat.
      if (Row6 >= 0) Heats[static_cast<size_t>(Col)] = ::HeatMap[static_cast<size_t>(Row6)].Color;
    }
  }
}

// Acts on a tick that already has its new state. Prompts and ticks that exclude each other are
// settled first, then the enabling, the live model's flag and last a full rebuild that picks it
// all up.
void TF1::toggleMenuItem(const std::string& Item) {
  if (Item == "mnuVsCar" && FHooks.Prompts) {
    // The team car is the first offer, later the last answer. The guard ends before the prompt, so
    // the model isn't held while the user types.
    if (Core.CompareCarText.empty()) {
      TModelReadGuard G;
      Core.CompareCarText = G.View().TeamCar().Number;
    }
    const std::string A =
        FHooks.Prompts->InputBox("Compare vs Specific Car", "Enter Car to compare with", Core.CompareCarText);
    Core.CompareCarText = Trim(A);
  }
  if (Item == "mnuBestRollingLap" && Checked("mnuBestRollingLap")) ::SetChecked(Menus(), "mnuAverageTimes", false);
  if (Item == "mnuAverageTimes" && Checked("mnuAverageTimes")) {
    ::SetChecked(Menus(), "mnuBestRollingLap", false);
    if (FHooks.Prompts) {
      const std::string A = FHooks.Prompts->InputBox("Average Section Times", "Number of top section times to use (or %).",
                                                     SplitAverageOffer(Core.AverageCount));
      // An answer that can't be used takes the tick back, so the rebuild below doesn't average.
      if (!SplitAverageAnswer(A, Core.AverageCount)) ::SetChecked(Menus(), "mnuAverageTimes", false);
    }
  }
  ApplyEnabling();
  const bool Ignore = Checked("mnuIgnoreInLapSectionTimes");
  // Also true when the flag and the tick differ for another reason, and then only the flag is
  // written. The section times are worked out again only for the item itself, under the same lock
  // as the flag.
  if (Item == "mnuIgnoreInLapSectionTimes" || (::IgnoreInLapSectionTimes != 0) != Ignore) {
    // One write of the live model: the feed may be decoding meanwhile.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::IgnoreInLapSectionTimes = Ignore ? 1 : 0;
    if (Item == "mnuIgnoreInLapSectionTimes")
      for (TCompetitorInfo& C : LiveCompetitors) UpdateSectionTimes(C, -1);
  }
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabF1Show();
  Rebuild(true);
}

// Sorted by sections, a row holds a different car in each group, whose first column is the number.
// With the first section at 8 and 4 columns a group, column 13 gives 8 + 4 * (5 / 4) = 12.
// Otherwise column 2 holds the row's car.
int TF1::RowCarCol(int Col) const {
  if (Core.Checks.SortBySections && Col >= Core.FirstSectionCol && Core.SectionColumns > 0)
    return Core.FirstSectionCol + Core.SectionColumns * ((Col - Core.FirstSectionCol) / Core.SectionColumns);
  return 2;
}

// The text is not trimmed; callers trim it before using it as a car number.
std::string TF1::RowCar(int Col, int Row) const { return sgdResults->Cell(RowCarCol(Col), Row); }

// Remembers the cell for sgdResultsDblClick and makes the tooltip of the clicked section. A click
// on the title row or column 0 empties the tooltip.
void TF1::sgdResultsMouseUp(int Col, int Row) {
  ClickedCol = Col;
  ClickedRow = Row;
  ActiveColumn = Col >= 0 && Col < sgdResults->ColCount() ? Col : -1;
  std::string Hint;
  if (Row > 0 && Col > 0) {
    int NumberCol = 2, SectionCol = -1;
    if (Col >= Core.FirstSectionCol && Core.SectionColumns > 0) {
      const int First = Core.FirstSectionCol + Core.SectionColumns * ((Col - Core.FirstSectionCol) / Core.SectionColumns);
      if (Core.Checks.SortBySections) {
        NumberCol = First;
        // The group's first column is the car number here, so the section's title and time stand
        // one further right.
        SectionCol = First + 1;
      } else {
        SectionCol = First;
      }
    }
    if (SectionCol >= 0 && SectionCol < sgdResults->ColCount()) {
      TModelReadGuard G;
      Hint = SplitSectionHint(G.View(), sgdResults->Cell(NumberCol, Row), Trim(sgdResults->Cell(SectionCol, 0)),
                              sgdResults->Cell(SectionCol, Row), Core.Checks.AverageTimes || Core.Checks.UseDatabase,
                              Options.ReportsDigits);
    }
  }
  sgdResults->setToolTip(Q(Hint));
}

void TF1::sgdResultsDblClick() {
  if (ClickedRow == 0) {
    // Each section group has its own order then, so there is no common row order to choose.
    if (Core.Checks.SortBySections) return;
    const std::string Field = SplitSortFieldOf(Core.Titles, ClickedCol, Core.FirstSectionCol, Core.SectionColumns);
    if (Field.empty() || !Core.ResultsTable()) return;
    try {
      Core.SelectSort(Field);
    } catch (const std::exception&) {
      // The order stays as it was.
    }
    FillGrid();
  } else if (ClickedRow > 0) {
    try {
      // RowCar goes by the clicked column, so sorted by sections the card is that of the group's
      // car, not of the car in column 2.
      if (ITimeCards* Cards = Service<ITimeCards>()) Cards->ShowTimeCard(Trim(RowCar(ClickedCol, ClickedRow)));
    } catch (const std::exception&) {
    }
  }
}
