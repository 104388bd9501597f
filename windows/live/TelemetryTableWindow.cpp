/*
 * Shows the live cars in a grid, one row a car, and fills it again from a timer, a click or the
 * first paint of the titles. A refresh reads the model under a read guard and turns a car and a
 * column title into a text and a look; the looks stay in FCells and the cars' live indexes in
 * FRowCars. Painting works from those copies without touching the model, and a double click finds
 * its car through them. The grid's title row decides what a column holds, so columns can be
 * dragged freely. Commands that change cars take FeedBufferLock, and dialogs run outside it.
 * FormCreate loads the settings, and the show event decides whether the timer runs.
 */
#include "windows/live/TelemetryTableWindow.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <filesystem>
#include <mutex>

#include "model/ClassRanks.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StringGrid.h"

namespace {

// Holds the titles, column widths and pressure limits. The timer period and the visible flag are
// kept under the form's own name instead.
constexpr const char* kTelemetrySection = "Telemetry";

// FormName doubles as the ini section that the timer period and "Visible" are read from and
// written to, so changing it orphans stored settings.
TAnalysisWindow::TTraits TelemetryTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "frmTelemetryTable";
  T.Caption = "Telemetry";
  T.WritesDockParentClass = true;
  return T;
}

// A TColor keeps red in its lowest byte and blue in the third, the reverse of Qt's usual order:
// 0x000000FF becomes QColor(255, 0, 0).
QColor TelemetryQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

// The bar or triangle of a cell as the picture drawn under its text.
QImage TelemetryShapePicture(const TTelemetryLook& L, int Width, int Height, TColor Band) {
  // A column dragged to width 0 would give a null image that a QPainter cannot paint on, so both
  // sides are at least one pixel.
  QImage Img(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
  Img.fill(TelemetryQColor(Band));
  QPainter P(&Img);
  P.setPen(Qt::black);
  P.setBrush(TelemetryQColor(L.ShapeColor));
  if (L.Shape == TTelemetryShape::Bar) {
    // The corner points are inclusive, hence the minus one. An empty bar, say left 10 and right
    // 10, would get its right corner at 9; the inner max holds it at 10, so a thin mark still
    // shows.
    P.drawRect(QRect(QPoint(L.BarLeft, 0), QPoint(std::max(L.BarLeft, L.BarRight - 1), Height - 1)));
  } else if (L.Shape == TTelemetryShape::Triangle) {
    // The upright side runs the full height at CentreX and the tip sits half way down at PointX,
    // so the triangle points right when PointX is the larger and left when it is the smaller.
    const QPoint Corners[3] = {{L.CentreX, 0}, {L.CentreX, Height}, {L.PointX, Height / 2}};
    P.drawPolygon(Corners, 3);
  }
  return Img;
}

}  // namespace

// The names are the keys that MenuCommand and Checked look up, so a renamed row needs the same
// change there. The three sort rows share radio group 1, which makes them exclude one another.
const std::vector<TMenuRow>& TelemetryMenuRows() {
  static const std::vector<TMenuRow> Rows = {
      {.Name = "mnuSetTelemetryFont", .Caption = "Font"},
      {.Name = "SortOrder1", .Caption = "Sort Order", .SubMenu = true},
      {.Parent = "SortOrder1", .Name = "mnuTelemetryByCarNumber", .Caption = "By Car Number", .ShortCut = "Alt+N",
       .Checkable = true, .RadioGroup = 1},
      {.Parent = "SortOrder1", .Name = "mnuTelemetryByRank", .Caption = "By Rank", .ShortCut = "Alt+R",
       .Checkable = true, .RadioGroup = 1},
      {.Parent = "SortOrder1", .Name = "mnuTelemetryByTrackPosition", .Caption = "By Track Position",
       .ShortCut = "Alt+T", .Checkable = true, .RadioGroup = 1},
      {.Name = "mnuResetColumns", .Caption = "Reset Columns"},
      {.Name = "N1", .Caption = "-"},
      {.Name = "mnuShowTireData", .Caption = "Show Tire Data", .Checkable = true, .Visible = false},
      {.Name = "mnuMinimumTirePressure", .Caption = "Minimum Tire Pressure", .Visible = false},
      {.Name = "mnuMaximumTirePressure", .Caption = "Maximum Tire Pressure", .Visible = false},
      {.Name = "mnuPressureinpsi", .Caption = "Pressure in psi", .Checkable = true, .Visible = false},
      {.Name = "mnuRefreshRate", .Caption = "Refresh Rate"},
      {.Name = "mnuAuditTelementryLogs", .Caption = "Audit Logs"},
      {.Name = "mnuResetTelemetry", .Caption = "Reset Telemetry"},
  };
  return Rows;
}

// Builds the grid and wires the callbacks, but reads no settings and leaves the timer stopped.
// Settings arrive through LoadOwnSettings once FormCreate runs.
TfrmTelemetryTable::TfrmTelemetryTable(TAnalysisHooks Hooks, std::function<TTelemetryHostLooks()> Looks)
    : TAnalysisWindow(TelemetryTraits(), Hooks), FHooks(std::move(Hooks)), FLooks(std::move(Looks)) {
  setFont(QFont("Tahoma", 8));
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  sgdTelemetry = new TStringGrid(this);
  sgdTelemetry->setObjectName("sgdTelemetry");
  sgdTelemetry->SetFixedRows(1);
  sgdTelemetry->SetFixedCols(0);
  sgdTelemetry->SetColMoving(true);
  // As the window is laid out: room for a stored title list.
  sgdTelemetry->SetColCount(5);
  // One title row and one car row, the same minimum that updateTelemetry keeps when there are no
  // cars.
  sgdTelemetry->SetRowCount(2);
  Layout->addWidget(sgdTelemetry);
  SetGrid(*sgdTelemetry);
  SetGrip(*sgdTelemetry);
  SetMenuRows(TelemetryMenuRows());
  AttachPopupMenu(*sgdTelemetry, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  resize(800, 300);
  // Two refreshes a second until the settings or the user give another period.
  tmrUpdateTelemetry.SetInterval(500);
  tmrUpdateTelemetry.SetOnTimer([this](TSVATimer*) { tmrUpdateTelemetryTimer(); });
  // The title row is fixed and keeps the grid's own look; the other cells are drawn from the looks
  // of the last refresh.
  sgdTelemetry->SetDrawCellHandler([this](int Col, int Row, const TCellState& State, TCellLook& Look) {
    if (!State.Fixed) DrawCell(Col, Row, Look);
  });
  // The active cell is kept for the double click, which reads its column and row from here rather
  // than from the event.
  connect(sgdTelemetry, &TStringGrid::currentCellChanged, this, [this](int Col, int Row) {
    ActiveCol = Col;
    ActiveRow = Row;
  });
  connect(sgdTelemetry, &TStringGrid::cellClicked, this, [this](int Col, int Row) {
    ActiveCol = Col;
    ActiveRow = Row;
    updateTelemetry();
  });
  connect(sgdTelemetry, &TStringGrid::cellDoubleClicked, this, [this](int Col, int Row) {
    ActiveCol = Col;
    ActiveRow = Row;
    sgdTelemetryDblClick();
  });
  // An exception from a command ends in a message box here instead of escaping into Qt's event
  // handling.
  MenuClick = [this](const std::string& Item) {
    try {
      MenuCommand(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  // Row height and the columns' own widths are measured in the font, so a new font lays out the
  // titles again.
  FontChanged = [this](const QFont&) { updateTelemetryTitles(); };
  // The titles must be read before updateTelemetryTitles, which lays out the grid from them. The
  // four pressure limits are per wheel, 1 to 4 unless stored, and are repeated in the captions of
  // their menu rows.
  LoadOwnSettings = [this](const IniFile& Ini, const std::string&) {
    fieldtitles = Ini.ReadString(kTelemetrySection, "Titles", kTelemetryDefaultTitles);
    for (int I = 0; I < 4; ++I) {
      TPMin[I] = Ini.ReadFloat(kTelemetrySection, "TPMin_" + std::to_string(I), 1);
      TPMax[I] = Ini.ReadFloat(kTelemetrySection, "TPMax_" + std::to_string(I), 4);
    }
    Menus().SetCaption(Menus().Find("mnuMinimumTirePressure"), TirePressureCaption("Minimum", TPMin));
    Menus().SetCaption(Menus().Find("mnuMaximumTirePressure"), TirePressureCaption("Maximum", TPMax));
    const int Period = Ini.ReadInteger(TelemetryTraits().FormName, "tmrUpdateTelemetry", 500);
    // A stored period of zero or less is ignored and the present interval stays.
    if (Period > 0) tmrUpdateTelemetry.SetInterval(static_cast<uint32_t>(Period));
    updateTelemetryTitles();
  };
  SaveOwnSettings = [this](IniFile& Ini, const std::string&) {
    Ini.WriteBool(TelemetryTraits().FormName, "Visible", IsOpenWindow(*this));
    Ini.WriteInteger(TelemetryTraits().FormName, "tmrUpdateTelemetry",
                     static_cast<int32_t>(tmrUpdateTelemetry.Interval()));
    // The titles are taken from the grid and not from fieldtitles, so an order the user has
    // dragged is what gets stored. The widths below go by position and match that same order.
    std::vector<std::string> Titles;
    for (int C = 0; C < sgdTelemetry->ColCount(); ++C) Titles.push_back(sgdTelemetry->Cell(C, 0));
    Ini.WriteString(kTelemetrySection, "Titles", TelemetryTitleList(Titles));
    for (int I = 0; I < 4; ++I) {
      Ini.WriteFloat(kTelemetrySection, "TPMin_" + std::to_string(I), TPMin[I]);
      Ini.WriteFloat(kTelemetrySection, "TPMax_" + std::to_string(I), TPMax[I]);
    }
    for (int C = 0; C < sgdTelemetry->ColCount(); ++C)
      Ini.WriteInteger(kTelemetrySection, "ColWidth_" + std::to_string(C), sgdTelemetry->ColWidth(C));
  };
}

// The timer's callback captures this window, so it is stopped before the members go.
TfrmTelemetryTable::~TfrmTelemetryTable() { tmrUpdateTelemetry.SetEnabled(false); }

// Second half of the creation, for when the settings file is known. The tire rows are hidden after
// the load, so nothing the load does to the menu can leave them showing.
void TfrmTelemetryTable::FormCreate() {
  LoadSettings(nullptr, "");
  for (const char* Item : {"mnuShowTireData", "mnuPressureinpsi", "mnuMinimumTirePressure", "mnuMaximumTirePressure"})
    Menus().SetVisible(Menus().Find(Item), false);
}

void TfrmTelemetryTable::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // Without the guard's consent the show stops here: no titles are laid out and the timer stays as
  // it was.
  if (!RefreshGuard()) return;
  const TTelemetryHostLooks Looks = FLooks ? FLooks() : TTelemetryHostLooks();
  QPalette P = palette();
  P.setColor(QPalette::Window, TelemetryQColor(Looks.WindowColor));
  setPalette(P);
  updateTelemetryTitles();
  // With telemetry disabled the table still opens but does not refresh by itself; a click on a
  // cell still does it.
  tmrUpdateTelemetry.SetEnabled(Looks.TelemetryEnabled);
  // Only a floating window's geometry is a screen position worth keeping; docked, it would be
  // relative to the parent.
  if (isWindow()) WindowPosition = geometry();
}

namespace {

// A column's own width for its title in the grid's font: what its widest
// value needs ("-000.0000000" for a latitude) with the cell's margins;
// other titles keep Current.
int TelemetryColumnWidth(const std::string& T, const QFontMetrics& M, int Current) {
  if (T == "P") return M.horizontalAdvance("00x") + 6;
  if (T == "Car") return M.horizontalAdvance("Car") + 6;
  if (T == "Lat" || T == "Long") return M.horizontalAdvance("-000.0000000") + 10;
  if (T == "TOD") return M.horizontalAdvance("00:00:00.000") + 5;
  if (T == "Freq.") return M.horizontalAdvance("000") + 10;
  return Current;
}

}  // namespace

// Lays out the title row in one of two ways: from the stored list with stored widths, or from the
// short default list with widths measured in the font. Row height follows the font in both.
void TfrmTelemetryTable::updateTelemetryTitles() {
  sgdTelemetry->setFont(font());
  const QFontMetrics M(sgdTelemetry->font());
  sgdTelemetry->SetDefaultRowHeight(M.size(0, "Xg").height());
  // Fewer than five columns is the sign for a reset: ResetColumns sets the count to 1 to get here.
  // The constructor starts with 5 so that the first stored list survives this test.
  if (sgdTelemetry->ColCount() < 5) fieldtitles.clear();
  if (!fieldtitles.empty()) {
    const std::vector<std::string> Titles = TelemetryTitles(fieldtitles);
    const IniFile Ini(SettingsFileName());
    sgdTelemetry->SetColCount(static_cast<int>(Titles.size()));
    for (size_t C = 0; C < Titles.size(); ++C) {
      const int Col = static_cast<int>(C);
      sgdTelemetry->SetCell(Col, 0, Titles[C]);
      // A column without a stored width gets its own.
      sgdTelemetry->SetColWidth(Col, Ini.ReadInteger(kTelemetrySection, "ColWidth_" + std::to_string(C),
                                                     TelemetryColumnWidth(Titles[C], M, sgdTelemetry->ColWidth(Col))));
    }
    return;
  }
  // No stored list: the default titles get widths from the font, and stored widths are not
  // consulted because they belong to other columns.
  const std::vector<std::string> Titles = TelemetryTitles(kTelemetryShortTitles);
  sgdTelemetry->SetColCount(static_cast<int>(Titles.size()));
  for (size_t C = 0; C < Titles.size(); ++C) {
    const std::string& T = Titles[C];
    const int Col = static_cast<int>(C);
    sgdTelemetry->SetCell(Col, 0, T);
    sgdTelemetry->SetColWidth(Col, TelemetryColumnWidth(T, M, sgdTelemetry->ColWidth(Col)));
  }
}

// Prefers the settings file, then the executable's ini, taking the first that exists. When neither
// does, the settings name is returned anyway and reads from it yield their defaults. The error
// code keeps a failing file check from throwing.
std::string TfrmTelemetryTable::SettingsFileName() const {
  const std::string Base = FHooks.SettingsBase ? FHooks.SettingsBase() + ".ini" : std::string();
  std::error_code Ec;
  if (!Base.empty() && std::filesystem::exists(Base, Ec)) return Base;
  const std::string Exe = FHooks.ExecutableIni ? FHooks.ExecutableIni() : std::string();
  if (!Exe.empty() && std::filesystem::exists(Exe, Ec)) return Exe;
  return Base;
}

void TfrmTelemetryTable::tmrUpdateTelemetryTimer() {
  // A message loop run during a refresh could fire the timer again; the flag drops that inner
  // tick. The catch below makes sure the flag is cleared after a failed refresh too.
  if (telemupdating) return;
  telemupdating = true;
  try {
    updateTelemetry();
  } catch (const std::exception&) {
    setWindowTitle("Error updating Telemetry");
  }
  telemupdating = false;
}

// Rebuilds rows, texts and looks from the model in one pass, then compares with the previous looks
// to repaint just the cells that differ. A hidden table does no work.
void TfrmTelemetryTable::updateTelemetry() {
  if (!isVisible() || !RefreshGuard()) return;
  if (sgdTelemetry->ColCount() == 0 || sgdTelemetry->Cell(0, 0).empty()) updateTelemetryTitles();
  const TTelemetryHostLooks Looks = FLooks ? FLooks() : TTelemetryHostLooks();
  TTelemetryTextOptions Options;
  Options.Psi = Checked("mnuPressureinpsi");
  Options.Now = Looks.Now;
  const int Cols = sgdTelemetry->ColCount();
  std::vector<std::string> Titles;
  // Read once a refresh, as the user may have dragged a column since the last one.
  for (int C = 0; C < Cols; ++C) Titles.push_back(sgdTelemetry->Cell(C, 0));
  std::vector<std::vector<std::string>> Texts;
  // The old looks move out for the comparison at the end, and FCells is cleared to start empty.
  const std::vector<std::vector<TTelemetryLook>> Before = std::move(FCells);
  FCells.clear();
  FRowCars.clear();
  const int RowHeight = sgdTelemetry->DefaultRowHeight();
  {
    // The guard covers the copying only. Texts go into the grid and cells are invalidated after
    // this block, so the model is not held during that work.
    TModelReadGuard G;
    const TModelView& V = G.View();
    Options.Metric = V.LiveSession().Metric != 0;
    const ArrayOfCompetitors& Live = V.LiveCompetitors();
    // One row for the titles plus one a live car: 30 cars give 31 rows, and an empty list still
    // gives 2.
    sgdTelemetry->SetRowCount(std::max<int>(2, static_cast<int>(Live.size()) + 1));
    // The cars in the chosen order, by their live index.
    std::vector<int32_t> Order;
    // Slot 0 is passed over, as the slots count from 1. A slot whose index leads to no live car is
    // dropped, which keeps the indexing of Live below within range.
    const auto FromSlots = [&](const TArrayOfScoreboard& Slots) {
      for (size_t S = 1; S < Slots.size(); ++S)
        if (V.LiveCar(Slots[S].CompetitorIndex)) Order.push_back(Slots[S].CompetitorIndex);
    };
    // Track position needs at least one slot beyond slot 0; until then, and for the car number
    // order, the cars come in the order of the live list.
    if (Checked("mnuTelemetryByRank"))
      FromSlots(V.PositionOrder());
    else if (Checked("mnuTelemetryByTrackPosition") && V.CombinedOrder().size() > 1)
      FromSlots(V.CombinedOrder());
    else
      for (size_t I = 0; I < Live.size(); ++I) Order.push_back(static_cast<int32_t>(I));
    const TReplayState& Replay = V.Replay();
    // Counts shown rows, not cars: a skipped car takes no number. Grid row 3 is therefore entry 2
    // of Texts, FCells and FRowCars, which must grow together.
    int Row = 0;
    for (const int32_t Index : Order) {
      const TCompetitorInfo& LiveCar = Live[size_t(Index)];
      if (!LiveCar.Number.empty() && LiveCar.Number[0] == 'P') continue;
      ++Row;
      // While a replay is positioned the copy of the car, found by number.
      const TCompetitorInfo* Car = &LiveCar;
      // Declared outside the replay test because Car may point to it for the rest of the row. A
      // car the replay lacks still gets its row, with its number and otherwise default values.
      TCompetitorInfo Missing;
      if (Replay.Active) {
        Car = nullptr;
        for (const TCompetitorInfo& C : Replay.Competitors)
          if (C.Number == LiveCar.Number) Car = &C;
        if (!Car) {
          Missing.Number = LiveCar.Number;
          Car = &Missing;
        }
      }
      // The live index is stored even during a replay, so a double click acts on the live car and
      // not on the replay's copy.
      FRowCars.push_back(Index);
      std::vector<std::string>& RowTexts = Texts.emplace_back();
      std::vector<TTelemetryLook>& RowLooks = FCells.emplace_back();
      for (int C = 0; C < Cols; ++C) {
        const std::string& Title = Titles[size_t(C)];
        TTelemetryLook L;
        std::string Text;
        try {
          const std::optional<std::string> T = TelemetryCellPainted(Title, *Car)
                                                   ? TelemetryText(Title, *Car, Options)
                                                   : std::nullopt;
          if (T) {
            TTelemetryLookInput In;
            In.Title = Title;
            In.Text = *T;
            In.Row = Row;
            In.Number = Car->Number;
            In.Status = Car->Status;
            In.TeamCars = Looks.TeamCars;
            In.GridColor = Looks.WindowColor;
            In.ShadedColor = Looks.ShadedColor;
            In.RowsToShade = Looks.RowsToShade;
            In.TeamCarColor = Looks.TeamCarColor;
            In.HighlightColor = Looks.HighlightColor;
            In.GrowFont = Looks.GrowFont;
            In.BoldFont = Looks.BoldFont;
            In.AlternateTireColor = Looks.AlternateTireColor;
            // Titles that belong to no wheel give a negative number and leave the pressure limits
            // at their defaults.
            if (const int32_t Wheel = TelemetryWheel(Title); Wheel >= 0) {
              In.PressureMin = TPMin[Wheel];
              In.PressureMax = TPMax[Wheel];
            }
            In.Width = sgdTelemetry->ColWidth(C);
            In.Height = RowHeight;
            L = TelemetryLook(In);
            // The grid gets the text as the look returns it, so the stored text and the painted
            // one agree.
            Text = L.Text;
          } else {
            // DrawCell passes over an unpainted cell, and its text goes in empty.
            L.Painted = false;
          }
        } catch (const std::exception&) {
          // One failing cell is reported in the caption and the others still fill. An empty text
          // and a default look are added for it, so the columns after it keep their places.
          setWindowTitle(QString::fromStdString("Error Updating Telemetry, Col:" + std::to_string(C) +
                                                " Row:" + std::to_string(Row)));
        }
        RowTexts.push_back(Text);
        RowLooks.push_back(L);
      }
    }
  }
  for (size_t R = 0; R < Texts.size(); ++R) sgdTelemetry->SetRowTexts(static_cast<int>(R) + 1, Texts[R]);
  // A text that changed repaints its cell; so does a colour or a picture.
  for (size_t R = 0; R < FCells.size(); ++R)
    for (size_t C = 0; C < FCells[R].size(); ++C)
      if (R >= Before.size() || C >= Before[R].size() || !(Before[R][C] == FCells[R][C]))
        sgdTelemetry->InvalidateCell(static_cast<int>(C), static_cast<int>(R) + 1);
}

// Null for the title row and for rows or columns beyond the last refresh, which can happen when
// the grid has grown since.
const TTelemetryLook* TfrmTelemetryTable::LookAt(int Col, int Row) const {
  if (Row < 1 || static_cast<size_t>(Row) > FCells.size()) return nullptr;
  const auto& Cells = FCells[size_t(Row - 1)];
  return Col >= 0 && static_cast<size_t>(Col) < Cells.size() ? &Cells[size_t(Col)] : nullptr;
}

// Gives the live index as of the last refresh, or -1 for a row without a car. The list may have
// changed since, so callers look the car up again under a guard or lock.
int32_t TfrmTelemetryTable::CurrentCompetitor(int Row) const {
  return Row >= 1 && static_cast<size_t>(Row) <= FRowCars.size() ? FRowCars[size_t(Row - 1)] : -1;
}

void TfrmTelemetryTable::DrawCell(int Col, int Row, TCellLook& Look) {
  const TTelemetryLook* L = LookAt(Col, Row);
  if (!L || !L->Painted) return;
  Look.Background = L->Background;
  Look.TextColor = L->TextColor;
  Look.Text = L->Text;
  Look.Alignment = L->RightAligned ? TCellAlign::Right : TCellAlign::Center;
  // Right-aligned text is kept 5 pixels off the cell's edge; centred text needs no indent.
  Look.Indent = L->RightAligned ? 5 : 0;
  // The growth is in points on top of the grid's font: 8 with a growth of 2 paints at 10.
  if (L->FontGrow) Look.FontSize = sgdTelemetry->font().pointSize() + L->FontGrow;
  Look.Bold = L->Bold;
  if (L->Shape != TTelemetryShape::None) {
    const int Width = sgdTelemetry->ColWidth(Col), Height = sgdTelemetry->RowHeight(Row);
    // The key mixes in each value that the picture is drawn from, so equal keys stand for the same
    // picture. A new input to TelemetryShapePicture must be added here, or cells would show an
    // outdated one.
    uint64_t Key = 1469598103934665603ull;
    for (const int64_t V : {int64_t(L->Shape), int64_t(L->ShapeColor), int64_t(L->Background), int64_t(L->BarLeft),
                            int64_t(L->BarRight), int64_t(L->CentreX), int64_t(L->PointX), int64_t(Width), int64_t(Height)})
      Key = (Key ^ static_cast<uint64_t>(V)) * 1099511628211ull;
    auto It = FShapePictures.find(Key);
    if (It == FShapePictures.end()) {
      // Dragging a column makes new pictures at each width, so the store is bounded: once it holds
      // 4097 the next new picture empties it first.
      if (FShapePictures.size() > 4096) FShapePictures.clear();
      It = FShapePictures.emplace(Key, TelemetryShapePicture(*L, Width, Height, L->Background)).first;
    }
    Look.Picture = It->second;
  }
}

void TfrmTelemetryTable::ResetColumns() {
  // A count below five makes updateTelemetryTitles drop the stored titles and go back to the
  // default list.
  sgdTelemetry->SetColCount(1);
  updateTelemetryTitles();
}

void TfrmTelemetryTable::setRefreshRate() {
  if (!FHooks.Prompts) return;
  // The user sees a rate while the timer holds milliseconds: 500 is offered as "2". An interval of
  // 0 is offered as 0 to avoid the division.
  const double Rate = tmrUpdateTelemetry.Interval() ? 1000.0 / tmrUpdateTelemetry.Interval() : 0;
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%g", Rate);
  const std::string Answer = FHooks.Prompts->InputBox("Telemetry Refresh Rate", "Enter Refresh Rate in Hz.", Buf);
  const std::optional<int32_t> Period = TelemetryRefreshPeriod(Answer);
  // A cancelled or unusable answer leaves both the interval and the timer's state alone.
  if (!Period) return;
  tmrUpdateTelemetry.SetInterval(static_cast<uint32_t>(*Period));
  // A new rate also starts the timer, even where the show left it stopped because telemetry was
  // disabled.
  tmrUpdateTelemetry.SetEnabled(true);
}

// Car number order is the live list's own order, so this choice has work to do in the model, while
// the other two orders are picked up from their check marks at the next refresh.
void TfrmTelemetryTable::mnuTelemetryByCarNumberClick() {
  // Sorting the live list: one model operation.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  UpdateClassRankAll();
}

// Clears position, speed and channel readings of the live cars. The sample count behind "Freq." is
// left alone; a double click in that column restarts it.
void TfrmTelemetryTable::mnuResetTelemetryClick() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (TCompetitorInfo& C : LiveCompetitors) {
    TTelemetryData& T = C.Live;
    T.Altitude = T.Latitude = T.Longitude = 0;
    T.LastCrossingDateTime = 0;
    T.LastLineTime = T.Distance = 0;
    T.Speed = T.RPM = T.Gear = T.Brake = T.Throttle = T.Steering = T.SpareChannel = 0;
    T.EstimatedDistance = 0;
    // Zero is a valid coordinate, so the flag and not the zeros tells that the position is gone.
    T.HasPosition = false;
  }
}

void TfrmTelemetryTable::mnuAuditTelementryLogsClick() {
  // Texts are gathered first because a message box waits for the user, and the guard must not be
  // held that long.
  std::vector<std::string> Reports;
  {
    TModelReadGuard G;
    const ArrayOfCompetitors& Live = G.View().LiveCompetitors();
    for (size_t I = 0; I < Live.size(); ++I) Reports.push_back(TelemetryAuditText(Live[I], static_cast<int32_t>(I)));
  }
  // One box a car, after the read.
  if (FHooks.Prompts)
    for (const std::string& R : Reports) FHooks.Prompts->ShowMessage(R);
}

// The action goes by the title of the column, not its number, since columns can be moved.
void TfrmTelemetryTable::sgdTelemetryDblClick() {
  if (ActiveCol < 0 || ActiveCol >= sgdTelemetry->ColCount()) return;
  const std::string Title = sgdTelemetry->Cell(ActiveCol, 0);
  // Restarts the sample counting of the whole field, so it comes before the test for a car in the
  // row and works on an empty row too.
  if (Title == "Freq.") {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TCompetitorInfo& C : LiveCompetitors) {
      C.Live.SampleCount = 0;
      C.Live.FirstSampleTime = 0;
    }
    return;
  }
  const int32_t Index = CurrentCompetitor(ActiveRow);
  if (Index < 0 || !FHooks.Prompts) return;
  if (Title == "Lat" || Title == "Long") {
    double V = 0;
    {
      TModelReadGuard G;
      const TCompetitorInfo* Car = G.View().LiveCar(Index);
      if (!Car) return;
      V = Title == "Lat" ? Car->Live.Latitude : Car->Live.Longitude;
    }
    char Buf[64];
    // Fifteen significant digits carry a double without showing its binary rounding: 39.795 is
    // copied as "39.795".
    std::snprintf(Buf, sizeof Buf, "%.15g", V);
    QGuiApplication::clipboard()->setText(Buf);
    FHooks.Prompts->ShowMessage(std::string(Title == "Lat" ? "Copied Latitude: " : "Copied Longitude: ") + Buf +
                                " to the clipboard.");
  } else if (Title == "Car") {
    // The dialogs below wait for the user, so they work from a copy and the guard is released
    // first.
    TCompetitorInfo Copy;
    {
      TModelReadGuard G;
      const TCompetitorInfo* Car = G.View().LiveCar(Index);
      if (!Car) return;
      Copy = *Car;
    }
    uint32_t CarColor = Copy.CarColor;
    setWindowTitle("Change Car Color");
    // Cancelling the first dialog changes nothing. Cancelling the second still applies the car
    // colour and keeps the old outline.
    if (!FHooks.Prompts->ColorDialog(CarColor)) return;
    uint32_t PenColor = Copy.PenColor;
    setWindowTitle("Change Outline Color");
    const bool Pen = FHooks.Prompts->ColorDialog(PenColor);
    // The answers first, then one write of the model.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The list may have been sorted or emptied while the dialogs were open, so the old index is
    // not reused: the car is found again by number, and a car that has gone is left alone.
    const int32_t Now = FindCompetitor(Copy.Number, -1, false);
    if (Now < 0) return;
    TCompetitorInfo& Car = LiveCompetitors[size_t(Now)];
    Car.CarColor = CarColor;
    if (Pen) Car.PenColor = PenColor;
    SaveCarColors(Car);
  }
}

// Rank, track position and psi have no branch here: their check marks are read by updateTelemetry
// at the next refresh. An unknown name does nothing.
void TfrmTelemetryTable::MenuCommand(const std::string& Item) {
  if (Item == "mnuSetTelemetryFont")
    SetFont(*sgdTelemetry);
  else if (Item == "mnuTelemetryByCarNumber")
    mnuTelemetryByCarNumberClick();
  else if (Item == "mnuResetColumns" || Item == "mnuShowTireData")
    ResetColumns();
  else if (Item == "mnuRefreshRate")
    setRefreshRate();
  else if (Item == "mnuAuditTelementryLogs")
    mnuAuditTelementryLogsClick();
  else if (Item == "mnuResetTelemetry")
    mnuResetTelemetryClick();
}
