/*
 * Keeps two grids in step with two cell models, one of live section times and one of fastest
 * splits, whose columns follow the live ones. A column command usually reads the menu checks into
 * the options, changes the models under the feed lock and then copies them to the grids. Reading
 * the options can also replace the live model's columns with the grid's, so it normally comes
 * before a model change. A refresh fills both models from one view of the session and copies the
 * facts painting needs, so that painting takes no lock. The live grid's finished cell looks are
 * kept, and cells whose look changed are repainted.
 */
#include "windows/livesections/LiveSectionsView.h"

#include <QFontMetrics>

#include <exception>
#include <mutex>

#include "windows/frame/grids/GridCells.h"
#include "common/TimeText.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "model/ModelView.h"
#include "platform/prompts/UserPrompts.h"

// The view is a QObject child of the live grid, so it is deleted together with that grid.
TLiveSectionsView::TLiveSectionsView(TStringGrid& Live, TStringGrid& Splits, IUserPrompts& Prompts)
    : QObject(&Live), FLiveGrid(Live), FSplitsGrid(Splits), FPrompts(Prompts) {
  FLiveGrid.SetDefaultColWidth(45);
  FLiveGrid.SetDefaultRowHeight(13);
  FLiveGrid.SetFixedRows(1);
  FLiveGrid.SetFixedCols(1);
  FSplitsGrid.SetRowCount(8);
  FSplitsGrid.SetFixedRows(0);
  FSplitsGrid.SetFixedCols(0);
  FSplitsGrid.SetTopRow(0);
  FLiveGrid.SetColMoving(true);
  FLiveGrid.SetDrawCellHandler([this](int C, int R, const TCellState&, TCellLook& L) { DrawLive(C, R, L); });
  FSplitsGrid.SetDrawCellHandler([this](int C, int R, const TCellState&, TCellLook& L) { DrawSplits(C, R, L); });
  FLiveGrid.SetPaintScope([this](const std::function<void()>& Run) { PaintScope(Run, true); });
  FSplitsGrid.SetPaintScope([this](const std::function<void()>& Run) { PaintScope(Run, false); });
  // A click refreshes at once instead of waiting for the next display tick, which also flips the
  // flash phase.
  connect(&FLiveGrid, &TStringGrid::cellClicked, this, [this](int, int) { RefreshLiveSections(); });
  connect(&FSplitsGrid, &TStringGrid::cellDoubleClicked, this, [this](int C, int R) { setMinimumSectionTime(C, R); });
  connect(&FLiveGrid, &TStringGrid::columnMoved, this,
          [this](int From, int To) { sgdLiveSectionsColumnMoved(From, To); });
  // Both grids scroll sideways together.
  connect(&FLiveGrid, &TStringGrid::scrolled, this, [this] {
    // The live grid leads. Its frozen column count goes across with the scroll position, so the
    // same columns stay in place in both grids.
    FSplitsGrid.SetFixedCols(FLiveGrid.FixedCols());
    FSplitsGrid.SetLeftCol(FLiveGrid.LeftCol());
  });
}

// The returned function holds its own copy of the font metrics, so it outlives this call but keeps
// the old font after a font change. The length is passed on because a string_view need not end in
// a zero.
TTextWidth TLiveSectionsView::Measure() const {
  const QFontMetrics M(FLiveGrid.font());
  return [M](std::string_view T) {
    return int32_t(M.horizontalAdvance(QString::fromUtf8(T.data(), qsizetype(T.size()))));
  };
}

// The sample joins a capital, a digit and a letter with a descender, so the height covers all
// three.
int32_t TLiveSectionsView::TextHeight() const { return QFontMetrics(FLiveGrid.font()).boundingRect("X0g").height(); }

// The second argument counts only while no Checked hook is set. Digits, hold time and the other
// plain settings are not read here; the caller must have put them into Options before. The last
// step may empty the live rows.
void TLiveSectionsView::ReadOptions() {
  const auto C = [this](const char* Item, bool Default) { return Hooks.Checked ? Hooks.Checked(Item) : Default; };
  TLiveSectionsOptions& O = Options;
  O.Columns.AllAsSpeed = C("mnuAllAsSpeed", false);
  O.Columns.HideDeltas = C("mnuHideDeltas", true);
  O.Columns.OnlyDeltas = C("mnuOnlyDeltas", false);
  O.Columns.TrackSections = C("mnuSnTn", true);
  O.Columns.Intermediates = C("mnuIn", false);
  O.Columns.LogicalSections = C("mnuLn", false);
  O.Columns.PitSections = C("mnuPn", false);
  O.Columns.SpeedSections = C("mnuSpeedSections", false);
  O.Columns.CustomSections = C("mnuCustomSections", false);
  O.BasicFieldsOnly = C("mnuBasicFieldsOnly", true);
  O.ResetOnNewSession = C("mnuResetonNewSession", true);
  O.QualifyingOval = C("mnuQualifyingOval", false);
  O.ShowAllCars = C("mnuShowAllLiveSections", true);
  O.ExcludeOtherClasses = C("mnuLiveSectionsExcludeOtherClasses", true);
  O.ByTrackPosition = C("mnuLiveSectionsByTrackPosition", false);
  O.ByProjRank = C("mnuLiveSectionsbyProjRank", false);
  O.ClearSectionsOnNewLap = C("mnuClearSectionsonNewLap", true);
  O.HideSections = C("mnuHideSections", false);
  O.UseProjTimeForP1 = C("mnuUseProjTimeForP1", true);
  O.IncludeProjTimes = C("mnuIncludeProjTimes", true);
  O.VsBestSplits = C("mnuVsBS", false);
  O.VsBestLap = C("mnuVsBL", true);
  O.VsP1Lap = C("mnuVsP1", false);
  O.VsCarBestSplits = C("mnuVsCarBestSplits", false);
  O.VsCarBestLap = C("mnuvsCarBestLap", false);
  O.ResultsShowAsSpeed = C("mnuResultsShowAsSpeed", false);
  O.VsP1Optimal = C("mnuvsP1Optimal", false);
  O.ShowLoss = C("mnuShowLoss", false);
  O.FLTAsPercentage = C("mnuFLTAsPercentage", false);
  O.TeamCars = Paint.TeamCars;
  if (Hooks.HiddenClasses) O.HiddenClasses = Hooks.HiddenClasses();
  AdoptGridColumns();
}

// Compares count, titles and widths, and lets the grid win on a difference: a grid width of 60
// against 45 in the model becomes 60. A negative model width equals a grid width of 0. A model
// change not yet copied to the grid would be lost here.
void TLiveSectionsView::AdoptGridColumns() {
  const int Cols = FLiveGrid.ColCount();
  bool Same = Cols == FLive.ColCount();
  // Runs only when the counts agree, so the index is valid in both.
  for (int C = 0; Same && C < Cols; ++C)
    Same = FLiveGrid.Cell(C, 0) == FLive.Title(C) && FLiveGrid.ColWidth(C) == std::max(0, FLive.ColWidth(C));
  if (Same) return;
  // Someone else wrote the titles or widths: they are the columns now, and
  // the rows are painted again by the next refresh.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FLive.Layout.Columns.resize(size_t(Cols));
  for (int C = 0; C < Cols; ++C) FLive.Layout.Columns[size_t(C)] = {FLiveGrid.Cell(C, 0), FLiveGrid.ColWidth(C)};
  // NrCol is a stored index, so it has to be found again whenever columns are replaced.
  FLive.Layout.NrCol = FLive.Find("Nr");
  FLive.Rows.clear();
}

// Writes only the widths and texts that differ. It must follow every model change, or the next
// ReadOptions takes the grid's older columns back.
void TLiveSectionsView::SyncGrids() {
  const int Cols = FLive.ColCount();
  FLiveGrid.SetColCount(std::max(1, Cols));
  // One title row and at least one body row. With fewer rows in the model, the loop below still
  // asks it for row 1.
  FLiveGrid.SetRowCount(std::max(2, FLive.RowCount()));
  if (FLiveGrid.DefaultRowHeight() != FLive.RowHeight) FLiveGrid.SetDefaultRowHeight(FLive.RowHeight);
  for (int C = 0; C < Cols; ++C) {
    if (FLiveGrid.ColWidth(C) != FLive.ColWidth(C)) FLiveGrid.SetColWidth(C, FLive.ColWidth(C));
    for (int R = 0; R < FLiveGrid.RowCount(); ++R) {
      std::string T = FLive.Cell(C, R);
      if (FLiveGrid.Cell(C, R) != T) FLiveGrid.SetCell(C, R, T);
    }
  }
  FSplitsGrid.SetColCount(std::max(1, FSplits.ColCount()));
  // The fastest splits rows keep the heights the splits panel's layout gave
  // them (rows of the team car hidden without team cars).
  FSplitsGrid.SetRowCount(8);
  for (int C = 0; C < FSplits.ColCount(); ++C) {
    if (FSplitsGrid.ColWidth(C) != FSplits.ColWidth(C)) FSplitsGrid.SetColWidth(C, FSplits.ColWidth(C));
    for (int R = 0; R < 8; ++R) {
      std::string T = FSplits.Cell(C, R);
      if (FSplitsGrid.Cell(C, R) != T) FSplitsGrid.SetCell(C, R, T);
    }
  }
  // Comes after the cells are written, because the looks are kept together with the grid's texts.
  // The splits grid keeps no looks and is repainted whole.
  RepaintChangedLooks();
  FSplitsGrid.Invalidate();
}

// Sizing comes second because it works on the columns the setup has put in.
void TLiveSectionsView::InitColumns() {
  SetupLiveSectionsColumns(true);
  SizeLiveSectionsColumns(TSizeSender::None);
}

// The leading :: calls the free function of the same name, which the member would otherwise hide.
void TLiveSectionsView::SetupLiveSectionsColumns(bool FullRebuild) {
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::SetupLiveSectionsColumns(FLive, FullRebuild, Options);
    // The splits columns are built from the live columns, so they come after them, here and in the
    // other commands.
    SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
}

// Widths and row height come from the live grid's current font, so a font change has to end in
// this call.
void TLiveSectionsView::SizeLiveSectionsColumns(TSizeSender Sender) {
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::SizeLiveSectionsColumns(FLive, Sender, Options, Measure(), TextHeight());
    SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
}

void TLiveSectionsView::ResetLiveSectionColumns() {
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::ResetLiveSectionColumns(FLive, Options, Measure(), TextHeight());
    SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
}

// Both digit counts go in with the current values and come back with what the layout leaves in
// them.
void TLiveSectionsView::LoadGridLayout(const IniFile& Ini, int32_t& LiveSectionsDigits, int32_t& ReportsDigits) {
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::LoadGridLayout(Ini, FLive, LiveSectionsDigits, ReportsDigits);
    // Set before the splits columns are built, so that they already use the loaded digits.
    Options.Digits = LiveSectionsDigits;
    SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
}

// The fonts are set first because the sizing measures with the live grid's font.
void TLiveSectionsView::SetLiveSectionsFont(const QFont& Font) {
  FLiveGrid.setFont(Font);
  FSplitsGrid.setFont(Font);
  SizeLiveSectionsColumns(TSizeSender::None);
}

// Without a TabActive hook the tab counts as shown. The hooks that tick a menu item or set the
// caption run after the read guard has gone.
void TLiveSectionsView::RefreshLiveSections() {
  if (Hooks.TabActive && !Hooks.TabActive()) return;
  ReadOptions();
  std::string Error;
  bool ShowAll = false;
  {
    const TModelReadGuard Read;
    const TModelView& Model = Read.View();
    // Without track sections both grids keep what they show, and the flash phase stays.
    if (Model.Track().Sections <= 0) return;
    // Flips once per refresh that gets this far, so flashing cells alternate between on and off
    // from one refresh to the next.
    FFlash = !FFlash;
    SetupFastestSplitsColumns(FSplits, FLive, Options);
    ShowAll = ::Refresh(Model, FLive, FSplits, Options, &Error);
    // Taken from the same model view as the cells, so colours and texts belong to one moment.
    FSplitsFacts = CopyGridPaintFacts(Model, FSplits, Paint);
  }
  if (ShowAll && Hooks.Check) Hooks.Check("mnuShowAllLiveSections");
  if (!Error.empty() && Hooks.SetCaption) Hooks.SetCaption(Error);
  SyncGrids();
}

// A double click in column 2 below row 0 recomputes the optimal laps; other cells may ask for a
// minimum time. Both dialogs open outside the lock, since they wait for the user.
void TLiveSectionsView::setMinimumSectionTime(int32_t Col, int32_t Row) {
  std::optional<TMinimumTimePrompt> Prompt;
  if (Col == 2 && Row >= 1) {
    std::string Message;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Message = RecomputeOptimalLaps(Row);
    }
    FPrompts.ShowMessage(Message);
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Prompt = MinimumTimePrompt(FSplits, Col, Row);
  }
  // An empty prompt means the cell has no minimum time to set.
  if (!Prompt) return;
  // Answered before the lock is taken.
  const std::string Answer = FPrompts.InputBox(Prompt->Caption, Prompt->Prompt, Prompt->Preset);
  bool Stored = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Stored = ApplyMinimumTime(*Prompt, Answer, LocaleDecimalSeparator());
  }
  // The other windows are refreshed only when the answer was stored. This view's own grids follow
  // with their next refresh.
  if (Stored && Hooks.RefreshWindows) Hooks.RefreshWindows();
}

void TLiveSectionsView::sgdLiveSectionsColumnMoved(int32_t From, int32_t To) {
  // The grid moved its column already: the cell model follows first, so
  // the two agree again before the options are read.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // With ReadOptions first, the moved order would be adopted and then moved again: A,B,C with 0
    // moved to 2 is B,C,A in the grid, and a second move would give C,A,B.
    FLive.MoveColumn(From, To);
  }
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
}

// WithSender is true for the user's own choice in the popup, which is passed on to the maps. It is
// false when a map made the choice, so that it is not sent back.
void TLiveSectionsView::UpdateFastestSplitsMenus(bool WithSender) {
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
  if (WithSender && Hooks.MapsVsP1) Hooks.MapsVsP1(Options.VsP1Optimal);
}

// Growing adds untitled columns 45 wide, shrinking cuts from the right, and a count of 0 or below
// leaves one column. The splits columns are not rebuilt here; the next setup or sizing does that.
void TLiveSectionsView::SetLiveSectionsColumns(int32_t Count) {
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FLive.Layout.Columns.resize(size_t(std::max(1, Count)), TColumnEntry{"", 45});
    FLive.Layout.NrCol = FLive.Find("Nr");
    FLive.Rows.clear();
  }
  SyncGrids();
}

void TLiveSectionsView::PaintScope(const std::function<void()>& Run, bool Live) {
  // Both grids paint from their own cells and the facts their refresh
  // copied: no lock.
  bool& Flag = Live ? FLivePainting : FSplitsPainting;
  // A destructor clears the flag, so it is cleared even if painting throws.
  struct TReset {
    bool& F;
    ~TReset() { F = false; }
  } Reset{Flag};
  // The row facts must be ready before the flag is set, because the flag lets DrawLive use them.
  if (Live) PrepareRows();
  Flag = true;
  Run();
}

// Looks up each row's place in the team car list once per pass instead of once per cell. Row 0
// holds the titles, and rows without a car keep the default.
void TLiveSectionsView::PrepareRows() {
  FPaintRows.assign(FLive.RowCars.size(), {});
  for (size_t R = 1; R < FLive.RowCars.size(); ++R) {
    const std::string& Car = FLive.RowCars[R];
    if (Car.empty()) continue;
    FPaintRows[R].TeamPlace = TeamListPlace(Paint.TeamCars, Car);
  }
}

namespace {
// Two looks with a picture count as different, so such a cell is repainted each time. A new field
// of TCellLook that affects painting must be compared here too, or its changes would not show.
bool SameLook(const TCellLook& A, const TCellLook& B) {
  return A.Background == B.Background && A.TextColor == B.TextColor && A.FontSize == B.FontSize &&
         A.Bold == B.Bold && A.Italic == B.Italic && A.Alignment == B.Alignment && A.Indent == B.Indent &&
         A.Text == B.Text && A.Picture.isNull() && B.Picture.isNull() && A.BarHeight == B.BarHeight &&
         A.BarPercent == B.BarPercent && A.BarColor == B.BarColor && A.RightLine == B.RightLine &&
         A.RightLineColor == B.RightLineColor;
}
}  // namespace

TCellLook TLiveSectionsView::LiveLook(int Col, int Row) {
  // The live sections looks do not depend on the cell's selection or focus.
  TCellLook L = FLiveGrid.DefaultLook(Col, Row, TCellState{});
  DrawLive(Col, Row, L);
  return L;
}

// Works out the look of every cell and compares it with the last one, so a cell whose text stays
// but whose flash colour flips is still repainted.
void TLiveSectionsView::RepaintChangedLooks() {
  const int Cols = FLiveGrid.ColCount(), Rows = FLiveGrid.RowCount();
  std::vector<TKeptLook> Old = std::move(FLooks);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  FLooks.clear();  // worked out afresh below, not taken from the store
  std::vector<TKeptLook> Looks(size_t(Cols) * size_t(Rows));
  {
    PrepareRows();
    FLivePainting = true;  // the rows worked out
    struct TReset {
      bool& F;
      ~TReset() { F = false; }
    } Reset{FLivePainting};
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Cols; ++C) {
        // Looks are stored row by row: with 10 columns, column 3 of row 2 is entry 23.
        TKeptLook& K = Looks[size_t(R) * size_t(Cols) + size_t(C)];
        K.Title = FLiveGrid.Cell(C, 0);
        K.Cell = FLiveGrid.Cell(C, R);
        K.Look = LiveLook(C, R);
      }
  }
  // An index names the same cell only while the column count stays. 4 by 6 and 6 by 4 cells both
  // make 24, so the size alone would not tell them apart.
  if (Cols != FLookCols || Old.size() != Looks.size()) {
    FLiveGrid.Invalidate();
  } else {
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Cols; ++C) {
        const size_t I = size_t(R) * size_t(Cols) + size_t(C);
        if (!SameLook(Looks[I].Look, Old[I].Look)) FLiveGrid.InvalidateCell(C, R);
      }
  }
  // Must change together with FLooks, since DrawLive finds its entry with this count.
  FLookCols = Cols;
  FLooks = std::move(Looks);
}

// Returns the kept look during a paint pass if it still fits, and otherwise works it out from the
// cell model and the facts of the last refresh.
void TLiveSectionsView::DrawLive(int Col, int Row, TCellLook& Look) {
  // A repaint paints the look the last refresh worked out, while the cell's
  // text and its column's title are still the ones it had.
  if (FLivePainting && Col >= 0 && Row >= 0 && Col < FLookCols) {
    const size_t I = size_t(Row) * size_t(FLookCols) + size_t(Col);
    if (I < FLooks.size() && FLooks[I].Cell == Look.Text && FLooks[I].Title == FLiveGrid.Cell(Col, 0)) {
      Look = FLooks[I].Look;
      return;
    }
  }
  TLivePaintInput In;
  In.Cells = &FLive;
  In.Col = Col;
  In.Row = Row;
  // Null for the title row and for a cell the model lacks; such a body cell gets an empty text and
  // no bar.
  const TLiveCell* Cell = Row == 0 ? nullptr : FLive.At(Col, Row);
  In.Text = Row == 0 ? std::string_view(FLive.Title(Col)) : Cell ? std::string_view(Cell->Text) : std::string_view();
  In.Title = &FLive.Title(Col);
  if (Row >= 1 && size_t(Row) < FLive.RowCars.size()) In.CarNumber = FLive.RowCars[size_t(Row)];
  In.FlashOn = FFlash;
  In.FlashColor = FlashColor;
  // Outside a pass the prepared rows may belong to an earlier state, so the team place keeps its
  // default.
  if (FLivePainting && Row >= 0 && size_t(Row) < FPaintRows.size()) In.TeamPlace = FPaintRows[size_t(Row)].TeamPlace;
  // The look reads only the grid and what its refresh copied: no lock.
  In.Facts = &FLive.Looks;
  TGridCellStyle S;
  try {
    S = PaintLiveSectionsCell(In, Paint);
  } catch (const std::exception&) {
    // A failure leaves this one cell blank in the grid colour, and the rest of the grid is still
    // painted.
    S.Draw = false;
  }
  if (!S.Draw) {
    Look.Text.clear();
    Look.Background = Paint.GridColor;
    return;
  }
  ApplyCellStyle(S, FLiveGrid.font().pointSize(), Look);
  // Set after the style, so the style cannot overwrite it.
  if (Cell && Cell->Bar) {
    Look.BarHeight = 2;
    Look.BarColor = 0x00FF0000;  // blue
  }
}

// Worked out anew at each paint from the splits cells, the live cells and the facts copied at the
// last refresh.
void TLiveSectionsView::DrawSplits(int Col, int Row, TCellLook& Look) {
  const QRect R = FSplitsGrid.CellRect(Col, Row);
  TGridCellInput In;
  In.Grid = TPaintGrid::FastestSplits;
  In.Cells = &FSplits;
  In.LiveSections = &FLive;
  In.Col = Col;
  In.Row = Row;
  In.Left = R.left();
  In.Top = R.top();
  // QRect's right() is one less than left plus width. For left 45 and width 45 it gives 89, while
  // 90 is passed here; the bottom is formed the same way.
  In.Right = R.left() + R.width();
  In.Bottom = R.top() + R.height();
  In.RowHeight = FSplitsGrid.RowHeight(Row);
  In.Facts = &FSplitsFacts;
  std::string Error;
  const TGridCellStyle S = ColorizeGridCell(In, Paint, "sgdFastestSplits", &Error);
  if (!Error.empty() && Hooks.SetCaption) Hooks.SetCaption(Error);
  if (!S.Draw) {
    Look.Text.clear();
    Look.Background = Paint.GridColor;
    return;
  }
  ApplyCellStyle(S, FSplitsGrid.font().pointSize(), Look);
}

// ---- The popup's column commands -----------------------------------------

void TLiveSectionsView::ResetSectionColumns() {
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::ResetSectionColumns(FLive.Layout, Options.Columns, TimeWidthForDigits(Options.Digits, Measure()));
    // The old rows belong to the old columns, so the body stays empty until the next refresh.
    FLive.Rows.clear();
    SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
  FLiveGrid.Invalidate();
}

void TLiveSectionsView::ShowColumnAsSpeed(int32_t Col, bool FromMenu) {
  ReadOptions();
  // Checked after ReadOptions, which can change the column count. A command without a pressed live
  // column arrives with -1 and ends here.
  if (Col < 0 || Col >= FLive.ColCount()) return;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TColumnEntry& E = FLive.Layout.Columns[size_t(Col)];
    // The title itself carries the choice between time and speed, so changing it switches the
    // column.
    E.Title = ShowAsSpeedTitle(E.Title);
    FLive.Rows.clear();
    if (FromMenu) SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
}

void TLiveSectionsView::HideColumn(int32_t Col) {
  ReadOptions();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // A hidden column keeps its place and title and gets width 0. An index out of range hides
    // nothing.
    if (Col >= 0 && Col < FLive.ColCount()) FLive.Layout.Columns[size_t(Col)].Width = 0;
    SetupFastestSplitsColumns(FSplits, FLive, Options);
  }
  SyncGrids();
}

// Freezes the columns left of the given one: column 3 freezes 0, 1 and 2 and returns 3, while
// column 0 unfreezes all. An invalid column returns -1 and changes nothing.
int32_t TLiveSectionsView::FreezeColumns(int32_t Col) {
  if (Col < 0 || Col >= FLiveGrid.ColCount()) return -1;
  FLiveGrid.SetFixedCols(Col);
  FSplitsGrid.SetFixedCols(Col);
  return Col;
}

// Names the opposite of what the column shows now; an index out of range gets the speed caption.
std::string TLiveSectionsView::ShowAsSpeedCaption(int32_t Col) const {
  const bool Speed = Col >= 0 && Col < FLiveGrid.ColCount() && IsSpeedColumnTitle(FLiveGrid.Cell(Col, 0));
  return Speed ? "Show Column As Time" : "Show Column As Speed";
}
