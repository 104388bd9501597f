#include "windows/splits/SplitAnalysisWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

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
#include "windows/splits/core/SplitMenus.h"

namespace {

TAnalysisWindow::TTraits F1Traits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "F1";
  T.Caption = "F1 - Best Splits Analysis";
  T.CloseHidesWhenDocked = true;
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::SplitAnalysis;
  T.WritesClassChecks = true;
  T.ClassAllItem = mnu::AllClasses;
  T.RatingsSection = "BestSplits";
  T.RatingsShownBy = "mnuShowbyDrivers";
  T.CopyWithSectionAliases = true;
  T.LoadKeepsFloatingVisibility = true;
  T.FormStateSettings = true;
  T.SizeGridFromFont = true;
  T.DropsOnce = true;
  T.PopupOnActivate = true;
  return T;
}

int32_t Decimals() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return LiveSession.Decimals;
}

}  // namespace

TF1::TF1(TAnalysisHooks Hooks, TF1Hooks Own)
    : TAnalysisWindow(F1Traits(), Hooks), FHooks(std::move(Hooks)), FOwn(std::move(Own)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  sgdResults = new TStringGrid(this);
  sgdResults->setObjectName("sgdResults");
  sgdResults->SetColCount(8);
  sgdResults->SetRowCount(2);
  sgdResults->SetFixedCols(5);
  sgdResults->SetGridLineWidth(0);
  Layout->addWidget(sgdResults);
  SetGrip(*sgdResults);
  SetGrid(*sgdResults);
  SetMenuRows(SplitMenuRows());
  AttachPopupMenu(*sgdResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  PopupOwnItems = [this] { ApplyEnabling(); };
  resize(800, 400);
  Refresh = [this] {
    const bool R = FNextRefresh;
    FNextRefresh = false;
    ++FRebuilds;
    try {
      SyncChecks();
      Core.SessionDb = SessionDatabase;
      FProgress.clear();
      // The cars only the database holds join the live list first, as one
      // write of the model; the table is read after it.
      Core.JoinDatabaseCars();
      TSplitOutcome O;
      std::string Caption;
      {
        TModelReadGuard G;
        const TModelView& M = G.View();
        O = Core.FormShow(M, R);
        Caption = SplitCaption(Core.Checks, Core.AverageCount, isWindow(), M.ViewSession().SessionCode,
                               M.ViewSession().ElapsedSeconds);
      }
      setWindowTitle(Q(Caption));
      if (O.ShowAllChecked) ::SetChecked(Menus(), "mnuShowAll", true);
      if (O.Built) {
        sgdResults->SetDefaultRowHeight(QFontMetrics(sgdResults->font()).height() + 2);
        sgdResults->SetColCount(static_cast<int>(Core.Titles.size()));
        sgdResults->SetRowTexts(0, Core.Titles);
        SetColumnWidths();
      }
      FillGrid();
      if (R || O.Built) SetColumnWidths();
    } catch (const std::exception& E) {
      // The failure shows in the main caption; the group's next member runs.
      if (FOwn.MainCaption) FOwn.MainCaption(std::string("Error: Update F1 - ") + E.what());
    }
  };
  Core.Progress = [this](const std::string& Text) { FProgress.push_back(Text); };
  MenuClick = [this](const std::string& Item) {
    try {
      if (Item == "mnuHideColumn") HideColumn(*sgdResults);
      else if (Item == "mnuShowAllColumns") SetColumnWidths();
      else if (Item == "mnuRefresh") Rebuild(true);
      else if (Item == "mnuSetFont") SetFont(*sgdResults);
      else if (Item == "mnuPrint") mnuPrintClick(sgdResults, nullptr, Decimals());
      else if (Item == "mnuSaveCSV") SaveCSV(sgdResults, nullptr);
      else if (Item == "mnuCopytoClipboard") CopyToClipboard(sgdResults, nullptr, false, Decimals());
      else if (Item == "mnuCopyGraphicToClipBoard") ::CopyToClipboard(sgdResults, FHooks.Prompts);
      else if (Item == "mnuClose") mnuCloseClick();
      else if (Item == "mnuRecalculate") mnuRecalculateClick();
      else toggleMenuItem(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  FontChanged = [this](const QFont&) {
    sgdResults->SetDefaultRowHeight(QFontMetrics(sgdResults->font()).height() + 2);
    SetColumnWidths();
  };
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    try {
      const TGridPaintSettings& S = Options.Paint;
      if (Row == 0) {
        if (Options.UseAlternateSectionNames)
          Look.Text = SplitTitleText(Core.Titles, Col, Core.Checks, Core.FirstSectionCol, Core.SectionColumns, true,
                                     FSectionNames);
        Look.Background = S.TitleColor;
        Look.TextColor = ContrastColor(S.TitleColor, Look.TextColor);
        Look.Alignment = TCellAlign::Center;
        return;
      }
      TSplitPaint P;
      P.WindowColor = FOwn.MainColor ? FOwn.MainColor() : 0x00FFFFFF;
      P.ShadedColor = S.ShadedColor;
      P.RowsToShade = S.RowsToShade;
      P.TeamCars = S.TeamCars;
      P.TeamCarColor = S.TeamCarColor;
      P.HighlightColor = S.HighlightColor;
      P.GrowFont = S.TeamGrowFont;
      P.BoldFont = S.TeamBoldFont;
      P.SessionBestColor = S.SessionBestColor;
      P.DefaultCarColor = ::DefaultCarColor;
      P.CarColorRows = Core.Checks.CarColorRows;
      const std::string Number = Trim(RowCar(Col, Row));
      TSplitCarColors Car;
      std::optional<uint32_t> Heat;
      const int RankCol =
          Col > 7 ? ((Col - 8) / std::max(1, Core.SectionColumns)) * Core.SectionColumns + 10 : -1;
      const std::string Rank = RankCol >= 0 ? sgdResults->Cell(RankCol, Row) : std::string();
      // The model as the last fill copied it: the paint takes no lock.
      if (const auto It = FCarColors.find(Number); It != FCarColors.end()) Car = It->second;
      if (static_cast<size_t>(Row) < FHeat.size() && static_cast<size_t>(Col) < FHeat[Row].size() &&
          !Look.Text.empty())
        Heat = FHeat[Row][Col];
      const TSplitCellLook L = SplitCellLook(P, Core.Titles, Col, Row, Number, Car, Rank, Heat);
      Look.Background = L.Background;
      Look.TextColor = ContrastColor(L.Background, L.TextColor ? *L.TextColor : Look.TextColor);
      Look.Alignment = L.Align == TSplitAlign::Left    ? TCellAlign::Left
                       : L.Align == TSplitAlign::Right ? TCellAlign::Right
                                                       : TCellAlign::Center;
      Look.Indent = L.Indent;
      if (L.FontGrow) Look.FontSize = sgdResults->font().pointSize() + L.FontGrow;
      Look.Bold = L.Bold;
    } catch (const std::exception&) {
      // The cell stays as far as it got.
    }
  });
  sgdResults->Viewport()->setMouseTracking(true);
  sgdResults->Viewport()->installEventFilter(this);
}

TF1::~TF1() = default;

void TF1::FormCreate() {
  if (!Checked("mnuCustomSections")) ::SetChecked(Menus(), "mnuStandardSections", true);
  ApplyEnabling();
}

void TF1::Rebuild(bool Refresh) {
  FNextRefresh = Refresh;
  FormShow();
  FNextRefresh = false;
}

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

void TF1::SyncChecks() {
  TSplitChecks& C = Core.Checks;
  C.UseDatabase = Checked("mnuUseDatabase");
  C.ShowByDrivers = Checked("mnuShowbyDrivers");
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
    P.LapsToAverage = ::LapsToAverage;
  }
  Core.Choices.ClassShown = ClassShownRule();
  Core.Choices.Rating = OnceADriverClassification();
  Core.Choices.RatingCounts = OnceARatingCounts();
}

void TF1::SetColumnWidths() {
  SyncChecks();
  sgdResults->SetGridLineWidth(0);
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
  for (size_t C = 0; C < W.size() && static_cast<int>(C) < sgdResults->ColCount(); ++C)
    sgdResults->SetColWidth(static_cast<int>(C), W[C]);
  // Every shown column as wide as its widest text; hidden ones stay hidden.
  ColumnAutoWidth(*sgdResults, 4, false, true);
  FitWindow();
}

void TF1::FitWindow() {
  if (!isWindow()) return;
  int Width = 0, Height = 0;
  for (int C = 0; C < sgdResults->ColCount(); ++C) Width += sgdResults->ColWidth(C);
  for (int R = 0; R < sgdResults->RowCount(); ++R) Height += sgdResults->RowHeight(R);
  // The window's size is its client area: the room around the grid's cells
  // (margins, frames, scroll bars while they show) comes on top, and 20
  // pixels to spare at least.
  const QWidget* Cells = sgdResults->Viewport();
  const int Around = std::max(20, width() - Cells->width());
  const int Above = std::max(20, height() - Cells->height());
  resize(Width + Around, Height + Above);
}

void TF1::FillGrid() {
  if (!Core.ResultsTable()) return;
  SyncChecks();
  {
    TModelReadGuard G;
    FGrid = Core.FillGrid(G.View());
  }
  FSectionNames = FHooks.TrackSections ? FHooks.TrackSections() : TTrackSectionNames{};
  if (FGrid.Cells.empty()) return;
  if (FGrid.RecomputeAsked) sgdResults->SetColCount(static_cast<int>(Core.Titles.size()));
  sgdResults->SetRowCount(static_cast<int>(FGrid.Cells.size()));
  size_t Cols = 0;
  for (const auto& R : FGrid.Cells) Cols = std::max(Cols, R.size());
  if (static_cast<int>(Cols) > sgdResults->ColCount()) sgdResults->SetColCount(static_cast<int>(Cols));
  for (size_t R = 0; R < FGrid.Cells.size(); ++R) sgdResults->SetRowTexts(static_cast<int>(R), FGrid.Cells[R]);
  if (FGrid.RecomputeAsked) {
    SetColumnWidths();
  } else {
    // A text grown since the widths were set widens its column.
    ColumnAutoWidth(*sgdResults, 4, false, true);
    FitWindow();
  }
  CopyPaintData();
  sgdResults->Invalidate();
}

void TF1::CopyPaintData() {
  const TGridPaintSettings& S = Options.Paint;
  FCarColors.clear();
  FHeat.assign(static_cast<size_t>(std::max(0, sgdResults->RowCount())), {});
  std::map<std::string, int32_t> Indexes;
  TModelReadGuard G;
  const TModelView& M = G.View();
  for (int Row = 1; Row < sgdResults->RowCount(); ++Row) {
    auto& Heats = FHeat[static_cast<size_t>(Row)];
    Heats.assign(static_cast<size_t>(std::max(0, sgdResults->ColCount())), std::nullopt);
    for (int Col = 0; Col < sgdResults->ColCount(); ++Col) {
      const std::string Number = Trim(RowCar(Col, Row));
      auto Found = Indexes.find(Number);
      if (Found == Indexes.end()) Found = Indexes.emplace(Number, M.FindLiveCar(Number)).first;
      const int32_t Index = Found->second;
      const TCompetitorInfo* C = M.LiveCar(Index);
      if (!C) continue;
      FCarColors.try_emplace(Number, TSplitCarColors{true, C->CarColor, C->PenColor, GetClassColor(C->ClassName)});
      const std::string Text = sgdResults->Cell(Col, Row);
      if (!Core.Checks.HeatMap || Core.Checks.ShowAsSpeed || Text.empty() || Col <= 7) continue;
      const std::string Title = Col < static_cast<int>(Core.Titles.size()) ? Core.Titles[Col] : std::string();
      const int32_t Sec = FindSection(Title);
      const auto Pct =
          Core.Checks.AverageTimes
              ? SplitHeatPercentAveraged(
                    M, Index, Sec, S.ExcludeOtherClasses,
                    [this, &Title](const std::string& No) { return Core.FilledTime(No, Title); }, Text)
              : SplitHeatPercent(M, Index, Sec, S.ExcludeOtherClasses);
      if (!Pct) continue;
      const int32_t Row6 = SplitHeatRow(::HeatMap, *Pct);
      if (Row6 >= 0) Heats[static_cast<size_t>(Col)] = ::HeatMap[static_cast<size_t>(Row6)].Color;
    }
  }
}

void TF1::toggleMenuItem(const std::string& Item) {
  if (Item == "mnuVsCar" && FHooks.Prompts) {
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
      if (!SplitAverageAnswer(A, Core.AverageCount)) ::SetChecked(Menus(), "mnuAverageTimes", false);
    }
  }
  ApplyEnabling();
  const bool Ignore = Checked("mnuIgnoreInLapSectionTimes");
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

std::string TF1::RowCar(int Col, int Row) const {
  if (Core.Checks.SortBySections && Col >= Core.FirstSectionCol && Core.SectionColumns > 0) {
    const int First = Core.FirstSectionCol + Core.SectionColumns * ((Col - Core.FirstSectionCol) / Core.SectionColumns);
    return sgdResults->Cell(First, Row);
  }
  return sgdResults->Cell(2, Row);
}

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
      if (ITimeCards* Cards = Service<ITimeCards>()) Cards->ShowTimeCard(Trim(RowCar(ClickedCol, ClickedRow)));
    } catch (const std::exception&) {
    }
  }
}

bool TF1::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == sgdResults->Viewport()) {
    RouteGridMouse(
        *sgdResults, Event, [this](int32_t Col, int32_t Row) { sgdResultsMouseUp(Col, Row); },
        [this] { sgdResultsDblClick(); });
  }
  return TAnalysisWindow::eventFilter(Watched, Event);
}

void TF1::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  if (!Event->spontaneous()) Rebuild(false);
}
