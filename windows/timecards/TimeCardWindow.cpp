/*
 * Shows the laps of one or more cars in a grid, read either from the card's own table, which Core
 * fills, or from the rows of a custom query. Rebuild is the main path: it makes the table when
 * there is none, lets FillCard fill it, and then ShowChangedRows has the grid read again what
 * changed. Whichever dataset the grid holds, FTableDataset or FRows, decides whether the card is
 * in its custom view. Where the table is dropped, the grid lets go of its dataset first and the
 * table goes last. The live competitors and the section list are shared with the feed and are read
 * under FeedBufferLock.
 */
#include "windows/timecards/TimeCardWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UserQuery.h"
#include "store/SessionDatabase.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/timecards/core/TimeCardLooks.h"

namespace {

// The grid's rows at the card's first font; a larger font makes them taller.
constexpr int kCardRowHeight = 24;

TAnalysisWindow::TTraits CardTraits(int32_t Tag) {
  TAnalysisWindow::TTraits T;
  // Tag 2 gives "frmTimeCard_2"; a negative tag gives the bare name, and such a card is neither
  // filled nor rebuilt.
  T.FormName = Tag < 0 ? "frmTimeCard" : "frmTimeCard_" + std::to_string(Tag);
  T.Caption = "Time Card";
  T.Detachable = false;
  // The card stores its place itself, in section "F6" through SaveOwnSettings.
  T.WritesPlacement = false;
  T.Csv = TCsvWindow::TimeCard;
  T.FontDialogFromGrid = true;
  return T;
}

// The options that rebuild the card, and the section groups that reset its
// columns.
const char* const kRebuildItems[] = {"mnuLiveUpdate",    "mnuShowAsSpeed", "mnuExcludeTowLaps",
                                     "mnuIncludeInvalidatedLaps", "mnuShowAllCars", "mnuCarColorRow",
                                     "mnuIncludeSessionSummary"};
const char* const kColumnItems[] = {"mnuTrackSections",        "mnuTrackTrapSections", "mnuPitSections",
                                    "mnuLogicalSections",      "mnuIntermediateSections",
                                    "mnuCustomSections",       "mnuWeather", "mnuEngine", "mnuTeam"};

}  // namespace

// The rows are built at the first call and shared by the cards. Their names are the keys that
// MenuClick, Checked and SetChecked look up, so a renamed row has to be renamed there too.
const std::vector<TMenuRow>& TimeCardMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false, bool Visible = true) {
      R.push_back({.Name = Name, .Caption = Caption, .Checkable = true, .Checked = On, .Visible = Visible});
    };
    Cmd("mnuRefresh", "Refresh", "F6");
    Cmd("mnuUpdateCarList", "Update Car List");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C");
    Cmd("mnuCopyImageToClipboard", "Copy Image To Clipboard", "Ctrl+Shift+C");
    Cmd("mnuClose", "Close", "Esc");
    Cmd("mnuHideColumn", "Hide Column");
    Cmd("mnuResetColumns", "Reset Columns");
    Cmd("mnuCompare2Laps", "Compare 2 Laps", "Shift+F6");
    R.push_back({.Name = "N1", .Caption = "-"});
    Check("mnuAllSections", "All Sections");
    Check("mnuTrackSections", "Track Sections (Snn)", true);
    Check("mnuTrackTrapSections", "Track Trap Sections (Tnn)");
    Check("mnuPitSections", "Pit Sections (Pnn)");
    Check("mnuLogicalSections", "Logical Sections (Ln)");
    Check("mnuIntermediateSections", "Intermediate Sections (In)");
    Check("mnuCustomSections", "Custom Sections");
    Check("mnuWeather", "Weather (Temp/Humidity)");
    Check("mnuEngine", "Engine");
    Check("mnuTeam", "Team");
    R.push_back({.Name = "N2", .Caption = "-"});
    Check("mnuLiveUpdate", "Live Update");
    Check("mnuShowAsSpeed", "Show as Speed");
    Check("mnuExcludeTowLaps", "Exclude Tow Laps");
    Check("mnuIncludeInvalidatedLaps", "Include Invalidated Laps");
    Check("mnuShowAllCars", "Show All Cars");
    Check("mnuCarColorRow", "Car Color Row");
    // Starts unchecked and invisible, but the row must exist: Rebuild sets its text and Paint
    // reads its check.
    Check("mnuMPG", "MPG", false, false);
    Check("mnuStintFuel", "Stint Fuel", true);
    Check("mnuIncludeSessionSummary", "Include Session Summary");
    R.push_back({.Name = "N3", .Caption = "-"});
    Check("mnuCustomQuery", "Custom Query");
    Cmd("mnuTopLapsFilter", "Top Laps Filter");
    Cmd("mnuP2PLaps", "P2P Laps");
    Cmd("mnuNonP2PLaps", "Non-P2P Laps");
    Cmd("mnuGreenLaps", "Green Laps");
    Cmd("mnuNonGreenLaps", "Non-Green Laps");
    R.push_back({.Name = "N4", .Caption = "-"});
    Cmd("Savelayout1", "Save layout");
    Cmd("mnuLoadLayout", "Load Layout");
    Cmd("mnuSetFont", "Set Font");
    return R;
  }();
  return Rows;
}

// The card in the registry's time card list: the layout walks through the
// frame's adapter, the time card pass through the card.
class TfrmTimeCard::TEntry : public ITimeCardWindow {
 public:
  explicit TEntry(TfrmTimeCard& W) : FWindow(W), FLayout(AnalysisLayoutOf(W)) {}
  std::string Name() const override { return FLayout.Name(); }
  bool Visible() const override { return FLayout.Visible(); }
  bool Docked() const override { return FLayout.Docked(); }
  void SetTag(int32_t Tag) override { FLayout.SetTag(Tag); }
  void SetName(const std::string& Name) override { FLayout.SetName(Name); }
  void Show() override { FLayout.Show(); }
  void Close() override {
    // Tells hideEvent that the coming hide is a real closing, so that the card forgets its cars at
    // once. A card that is not visible gets no hide event, so the flag is not raised for it.
    FWindow.FClosing = FWindow.isVisible();
    FLayout.Close();
    // Lowered even when nothing was hidden, or a later, unrelated hide would be taken for a
    // closing.
    FWindow.FClosing = false;
  }
  void Undock() override { FLayout.Undock(); }
  void LoadSettings(const IniFile& Ini, const std::string& Section, const std::string& FileName) override {
    FLayout.LoadSettings(Ini, Section, FileName);
  }
  void SaveSettings(IniFile& Ini, const std::string& Section, const std::string& FileName) override {
    FLayout.SaveSettings(Ini, Section, FileName);
  }
  void Release() override { FLayout.Release(); }
  ISetupPort* SetupPort() override { return FLayout.SetupPort(); }

  // Set from the start of Rebuild to its end.
  bool Rebuilding() const override { return FWindow.Refreshing; }
  std::vector<std::string> CarNumbers() const override { return FWindow.Core.Cars; }
  bool LiveUpdate() const override { return FWindow.Checked("mnuLiveUpdate"); }
  void SetLiveUpdate(bool On) override { ::SetChecked(FWindow.Menus(), "mnuLiveUpdate", On); }
  bool ShowAllCars() const override { return FWindow.Checked("mnuShowAllCars"); }
  void RefreshTimeCard() override { FWindow.RefreshTimeCard(""); }
  void Rebuild() override { FWindow.Rebuild(true); }
  void Compare2Laps() override { FWindow.Compare2Laps(); }

 private:
  TfrmTimeCard& FWindow;
  TLayoutWidget& FLayout;
};

// Wires the grid, the popup menu and the shortcuts, and sets the callbacks through which the frame
// reaches the card. No table is made here; that waits for the first Rebuild or fill. The base is
// built before the members, so it is handed Hooks before FHooks takes them by move.
TfrmTimeCard::TfrmTimeCard(int32_t Tag, TAnalysisHooks Hooks, TCardHooks CardHooks)
    : TAnalysisWindow(CardTraits(Tag), Hooks), Core(Tag), FHooks(std::move(Hooks)), FCardHooks(std::move(CardHooks)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  dbgResults = new TDbGrid(this);
  dbgResults->setObjectName("dbgResults");
  dbgResults->SetRowSelect(true);
  Layout->addWidget(dbgResults);
  SetGrip(*dbgResults);
  SetMenuRows(TimeCardMenuRows());
  AttachPopupMenu(*dbgResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  ::SetChecked(Menus(), "mnuCustomQuery", false);
  resize(640, 480);
  Refresh = [this] { Rebuild(true); };
  // "Set Font": the rows take the new font's height before the card is
  // built again, or a larger font is cut off in rows of the old height.
  FontChanged = [this](const QFont& F) {
    // A font 30 pixels high gives rows of 34; one 14 pixels high would give 18, so the rows stay
    // at 24.
    dbgResults->SetDefaultRowHeight(std::max(kCardRowHeight, QFontMetrics(F).height() + 4));
  };
  // Finds the command by its row name; the option and column rows are looked up last, in the two
  // tables above. A std::exception from a command ends here as a message, so it does not reach the
  // event loop.
  MenuClick = [this](const std::string& Item) {
    try {
      if (Item == "mnuRefresh") Rebuild(true);
      else if (Item == "mnuUpdateCarList") UpdateCarList();
      else if (Item == "mnuPrint") mnuPrintClick(nullptr, dbgResults, LiveSession.Decimals);
      else if (Item == "mnuSaveCSV") SaveCsv();
      else if (Item == "mnuCopyToClipboard") CopyToClipboard(nullptr, dbgResults, false, LiveSession.Decimals);
      else if (Item == "mnuCopyImageToClipboard") ::CopyToClipboard(this, FHooks.Prompts);
      else if (Item == "mnuClose") {
        FClosing = isWindow();
        mnuCloseClick();
        FClosing = false;
      }
      else if (Item == "mnuHideColumn") HideColumn(*dbgResults);
      else if (Item == "mnuResetColumns") ResetColumns();
      else if (Item == "mnuCompare2Laps") Compare2Laps();
      else if (Item == "mnuAllSections") {
        // Turns five groups on and leaves "Custom Sections" as the user set it.
        for (const char* I : {"mnuTrackSections", "mnuTrackTrapSections", "mnuPitSections", "mnuLogicalSections",
                              "mnuIntermediateSections"})
          ::SetChecked(Menus(), I, true);
        ResetColumns();
      } else if (Item == "mnuMPG") Rebuild(true);
      else if (Item == "mnuCustomQuery") setCustomQuery();
      else if (Item == "mnuTopLapsFilter") TopLapsFilter();
      else if (Item == "mnuP2PLaps") RunPreset(TTimeCardPreset::P2PLaps);
      else if (Item == "mnuNonP2PLaps") RunPreset(TTimeCardPreset::NonP2PLaps);
      else if (Item == "mnuGreenLaps") RunPreset(TTimeCardPreset::GreenLaps);
      else if (Item == "mnuNonGreenLaps") RunPreset(TTimeCardPreset::NonGreenLaps);
      else if (Item == "Savelayout1") Savelayout1Click(*dbgResults, LayoutFile());
      else if (Item == "mnuLoadLayout") {
        // Without a file the columns stay as they are. A result below 6 brings the default columns
        // back, the same bound that LoadCardLayout sets.
        if (std::filesystem::exists(LayoutFile()) && LoadLayout1Click(*dbgResults, LayoutFile()) < 6) ResetColumns();
      } else if (Item == "mnuSetFont") SetFont(*dbgResults);
      else {
        for (const char* I : kRebuildItems)
          if (Item == I) return UpdateMenuItem();
        for (const char* I : kColumnItems)
          if (Item == I) return ResetColumns();
      }
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  // The section passed in is ignored: section "F6" serves every tag, so cards saved to the same
  // settings share one font, text colour and place, and the last one saved wins.
  LoadOwnSettings = [this](const IniFile& Ini, const std::string&) {
    if (isWindow())
      setGeometry(Ini.ReadInteger("F6", "Left", 0), Ini.ReadInteger("F6", "Top", 0),
                  Ini.ReadInteger("F6", "width", 640), Ini.ReadInteger("F6", "height", 480));
    QFont F = dbgResults->font();
    F.setFamily(Q(Ini.ReadString("F6", "Font", F.family().toStdString())));
    const int Size = Ini.ReadInteger("F6", "FontSize", F.pointSize());
    // A font sized in pixels reports a point size of -1, and Qt takes only sizes above 0, so in
    // that case the font keeps its size.
    if (Size > 0) F.setPointSize(Size);
    // The window keeps the font as well as the grid: FillCard copies the window's font onto the
    // grid at each fill, and SaveOwnSettings writes the window's font.
    setFont(F);
    dbgResults->setFont(F);
    QPalette P = dbgResults->palette();
    const TColor Color = static_cast<TColor>(
        Ini.ReadInteger("F6", "FontColor", static_cast<int32_t>(FromQColor(P.color(QPalette::Text)))));
    P.setColor(QPalette::Text, ToQColor(Color));
    dbgResults->setPalette(P);
  };
  SaveOwnSettings = [this](IniFile& Ini, const std::string&) {
    // A docked card has no screen place of its own, so it leaves the stored one alone.
    if (isWindow()) {
      Ini.WriteInteger("F6", "Left", geometry().x());
      Ini.WriteInteger("F6", "Top", geometry().y());
      Ini.WriteInteger("F6", "Width", width());
      Ini.WriteInteger("F6", "Height", height());
    }
    Ini.WriteString("F6", "Font", font().family().toStdString());
    Ini.WriteInteger("F6", "FontSize", font().pointSize());
    Ini.WriteInteger("F6", "FontColor", static_cast<int32_t>(FromQColor(dbgResults->palette().color(QPalette::Text))));
    // A grid with two columns or fewer is not saved, so that an empty one cannot replace the
    // stored layout.
    if (dbgResults->Columns().size() > 2) {
      std::string Error;
      dbgResults->SaveColumns(LayoutFile(), &Error);
    }
  };
  dbgResults->SetDrawCellHandler(
      [this](int Col, int Row, const TCellState&, TCellLook& Look) { Paint(Col, Row, Look); });
  QObject::connect(dbgResults, &TStringGrid::mousePressed, this,
                   [this](Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint At) {
                     const TGridCoord C = dbgResults->MouseToCell(At);
                     // A right click notes the column under the pointer for the popup menu's
                     // commands; a press of another button sets it back to -1. Row 0 holds the
                     // titles, so only a left click there sorts.
                     ActiveColumn = Button == Qt::RightButton ? C.Col : -1;
                     if (Button == Qt::LeftButton && C.Row == 0 && C.Col >= 0) TitleClick(C.Col);
                   });
  FEntry = std::make_unique<TEntry>(*this);
}

// The card owns the entry, so the reference is good only as long as the card lives.
ITimeCardWindow& TfrmTimeCard::Entry() { return *FEntry; }

// The grid is a child widget and is deleted only after this class's members are gone. It must let
// go of its dataset here, before the datasets and then the table they read are freed.
TfrmTimeCard::~TfrmTimeCard() {
  dbgResults->SetDataset(nullptr);
  FRows.reset();
  FTableDataset.reset();
  Core.DropTable();
}

// The tag is not part of the name, so cards with the same settings base share one column layout. A
// fixed base name is used when the hook is not set.
std::string TfrmTimeCard::LayoutFile() const {
  return (FHooks.SettingsBase ? FHooks.SettingsBase() : std::string("korvane")) + ".dbg";
}

// FRows alone does not tell, because ShowTable leaves the rows of an earlier query in place; what
// counts is the dataset that the grid holds.
bool TfrmTimeCard::ShowsCustomView() const { return FRows && dbgResults->Dataset() == FRows.get(); }

// The menu's checks are the master copy of the options and go to Core before a table is made or
// filled.
void TfrmTimeCard::SyncOptions() {
  Core.Options.ShowAsSpeed = Checked("mnuShowAsSpeed");
  Core.Options.IncludeInvalidated = Checked("mnuIncludeInvalidatedLaps");
  Core.Options.ShowAllCars = Checked("mnuShowAllCars");
  Core.Options.IncludeSummary = Checked("mnuIncludeSessionSummary");
  Core.Floating = isWindow();
  // Only an empty or default caption takes the window's title, so the caption that Rebuild is
  // putting together survives the fills in between.
  if (Core.Caption.empty() || Core.Caption == "Time Card") Core.Caption = windowTitle().toStdString();
}

void TfrmTimeCard::ShowTable() {
  if (!Core.Table()) return;
  FTableDataset = std::make_unique<TDbTableDataset>(*Core.Table());
  // The row that Paint has cached came from the former dataset and must not be painted for the new
  // one.
  FPaintRow = -1;
  dbgResults->SetDataset(FTableDataset.get());
  ::SetChecked(Menus(), "mnuCustomQuery", false);
}

// FRows must be set before the call. The columns are laid out anew because a query can return
// other fields than the card's table.
void TfrmTimeCard::ShowRows() {
  FPaintRow = -1;
  dbgResults->SetDataset(FRows.get());
  ::SetChecked(Menus(), "mnuCustomQuery", true);
  ResetColumns();
}

// Needs the table to exist and to be on the grid. The first-build widths come first and the stored
// layout goes over them. A layout that leaves fewer than 6 columns or names a field the table
// lacks, such as one saved from a custom query, is given up for the default columns.
void TfrmTimeCard::LoadCardLayout() {
  ResetColumns(true);
  if (std::filesystem::exists(LayoutFile())) {
    std::string Error;
    dbgResults->LoadColumns(LayoutFile(), &Error);
  }
  bool Lacking = dbgResults->Columns().size() < 6;
  for (const TDbGridColumn& C : dbgResults->Columns())
    if (!Core.Table()->HasField(C.FieldName)) Lacking = true;
  if (Lacking) ResetColumns();
}

void TfrmTimeCard::RefreshTimeCard(const std::string& CarList) {
  // Taken before the fill, which may make the table or end its filter; afterwards neither could be
  // told.
  const TShownTable Before = ShownTable();
  FillCard(CarList);
  ShowChangedRows(Before);
}

TfrmTimeCard::TShownTable TfrmTimeCard::ShownTable() const {
  const bool Had = Core.HasTable();
  return {Had, Had && Core.Table()->Filtered()};
}

// Fills the table but leaves the reading of changed rows to the caller, so that Rebuild can fill
// several cars and have the grid read them once. Each caller must follow up with ShowChangedRows.
void TfrmTimeCard::FillCard(const std::string& CarList) {
  if (Core.Tag < 0) return;
  dbgResults->setFont(font());
  SyncOptions();
  const bool Had = Core.HasTable();
  Core.RefreshTimeCard(CarList);
  // The option can come back switched on from the fill. The menu has to follow, or the next
  // SyncOptions would switch it off again.
  if (Core.Options.ShowAllCars) ::SetChecked(Menus(), "mnuShowAllCars", true);
  // The fill can make the table by itself; only then does the grid need to be bound to it and laid
  // out here.
  if (!Had && Core.HasTable()) {
    ShowTable();
    LoadCardLayout();
  }
  if (isWindow() && !Core.Caption.empty()) setWindowTitle(Q(Core.Caption));
  dbgResults->setEnabled(true);
}

// Has the grid read only from the first changed row on where that is possible. A custom view is
// left alone, since its rows are a query's result and not the table's.
void TfrmTimeCard::ShowChangedRows(const TShownTable& Before) {
  const double From = Core.TakeChangedFrom();
  // A new table or the two-car view's filter ended reads every row, even
  // when the fill wrote none.
  const bool Whole = !Before.Had || Before.Filtered;
  if (ShowsCustomView() || (From == TTimeCardTable::kNoChange && !Whole)) return;
  FPaintRow = -1;
  // In the card's own order (by ElapsedTime, no two-car filter) the rows
  // before the first one changed are as the grid read them; another order
  // reads every row.
  const DbTable* T = Core.Table();
  if (Whole || !T || T->Filtered() || T->IndexName() != "ElapsedTime" || !std::isfinite(From)) {
    dbgResults->Refresh();
    return;
  }
  // Grid rows count from 1 below the titles: with 40 rows before the change, the grid reads again
  // from row 41.
  dbgResults->RefreshFrom(Core.RowsBefore(From) + 1);
}

// With Refill false, as when the card is shown, this only makes a missing table and brings the
// titles up to date. With true it also fills the cars, or runs the custom query again when that is
// what the grid shows.
void TfrmTimeCard::Rebuild(bool Refill) {
  if (!RefreshGuard()) return;
  if (Core.Tag < 0) return;
  Refreshing = true;
  // Taken before the table is made, so that a new table counts as new and has its rows read in
  // full.
  const TShownTable Before = ShownTable();
  try {
    SyncOptions();
    if (!Core.HasTable()) {
      Core.CreateTable();
      ShowTable();
      LoadCardLayout();
    }
    if (Refill) {
      if (!ShowsCustomView()) {
        // A card without any car falls back on showing all of them.
        if (Core.Cars.empty()) ::SetChecked(Menus(), "mnuShowAllCars", true);
        // Every car's rows first, then the grid reads what they changed once.
        if (Checked("mnuShowAllCars")) {
          FillCard("");
        } else {
          // Starts the caption afresh, before the fills; the session's part follows after them. As
          // it is neither empty nor the default, SyncOptions does not overwrite it on the way.
          if (isWindow()) Core.Caption = "Time Card for: ";
          // A copy, because the fill works on Core and may change this list while the loop runs.
          const std::vector<std::string> Cars = Core.Cars;
          for (const std::string& Car : Cars) {
            // A car that fails must not keep the others off the card.
            try {
              FillCard(Car);
            } catch (const std::exception&) {
            }
          }
          if (isWindow()) {
            std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
            Core.Caption += SessionCaptionTail(LiveSession.EventName, LiveSession.TrackName, LiveSession.SessionCode,
                                               LiveSession.ElapsedSeconds);
          }
          if (isWindow()) setWindowTitle(Q(Core.Caption));
        }
        ShowChangedRows(Before);
      } else if (!QueryText.empty()) {
        // The rows on the grid are a finished result and do not follow the data, so the statement
        // has to run again.
        RunStatement(QueryText);
      }
    }
    // The sections' aliases as titles with "Use Alternate Section Names".
    if (Options.UseAlternateSectionNames && FHooks.TrackSections) {
      const TTrackSectionNames Names = FHooks.TrackSections();
      std::vector<TDbGridColumn> Columns = dbgResults->Columns();
      // Only the title changes; the field name stays, as the lookups go by it. An empty alias
      // leaves the title alone, and names beyond the shorter of the two lists are not looked at.
      for (TDbGridColumn& C : Columns)
        for (size_t I = 0; I < Names.Names.size() && I < Names.Aliases.size(); ++I)
          if (Names.Names[I] == C.FieldName && !Names.Aliases[I].empty()) C.Title = Names.Aliases[I];
      dbgResults->SetColumns(Columns);
    }
    // "MPG" reads "L/100Km" in metric sessions.
    if (QAction* Mpg = Menus().Action(Menus().Find("mnuMPG")))
      Mpg->setText(LiveSession.Metric ? "L/100Km" : "MPG");
  } catch (const std::exception&) {
  }
  dbgResults->setEnabled(true);
  ::SetChecked(Menus(), "mnuCustomQuery", ShowsCustomView());
  // Reached after a failure too, because the catch above ends the exception; otherwise the card
  // would count as rebuilding for good.
  Refreshing = false;
}

// Starts from the grid's default columns and gives each a width measured from a sample text in the
// grid's font. Hidden columns stay in the list with width 0.
void TfrmTimeCard::ResetColumns(bool FirstBuild) {
  dbgResults->DefaultColumns();
  std::vector<TDbGridColumn> Columns = dbgResults->Columns();
  TTimeCardSectionGroups G;
  G.Track = Checked("mnuTrackSections");
  G.Trap = Checked("mnuTrackTrapSections");
  G.Pit = Checked("mnuPitSections");
  G.Logical = Checked("mnuLogicalSections");
  G.Intermediate = Checked("mnuIntermediateSections");
  G.Custom = Checked("mnuCustomSections");
  std::vector<std::pair<std::string, std::string>> Types;
  {
    // Names and types are copied out, so that the feed is not held up while the widths are
    // measured.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TSectionData& S : TrackData.SectionList) Types.emplace_back(S.Name, S.SectionType);
  }
  const TTimeCardResetItems Items{Checked("mnuWeather"), Checked("mnuEngine"), Checked("mnuTeam")};
  const QFontMetrics M(dbgResults->font());
  for (TDbGridColumn& C : Columns) {
    TTimeCardResetColumn Column{C.Title.empty() ? C.FieldName : C.Title, C.FieldName};
    // A column belongs to a section when its title equals the section's name; if several sections
    // bear that name, the last one decides.
    for (const auto& [Name, Type] : Types)
      if (Name == Column.Title) {
        Column.Section = true;
        Column.SectionShown = TimeCardSectionShown(Type, G);
      }
    if (!FirstBuild) {
      const std::string Sample = TimeCardResetSample(Column, Items);
      // A sample 52 pixels wide gives a column of 62; the hidden sample gives 0.
      C.Width = Sample == HiddenSample ? 0 : M.horizontalAdvance(Q(Sample)) + 10;
      continue;
    }
    // The table's first build: the widths by title, the item-driven and
    // hidden section columns as "Reset Columns" gives them.
    const std::string Sample = TimeCardWidthSample(Column.Title);
    C.Width = Sample == HiddenSample ? 0 : M.horizontalAdvance(Q(Sample)) + 10;
    // The sample by title knows nothing of the menu, so these columns take the width that follows
    // their checks.
    if (C.FieldName == "Engine" || C.FieldName == "Team" || (Column.Section && !Column.SectionShown)) {
      const std::string Reset = TimeCardResetSample(Column, Items);
      C.Width = Reset == HiddenSample ? 0 : M.horizontalAdvance(Q(Reset)) + 10;
    }
  }
  dbgResults->SetColumns(Columns);
}

// With cars 7 and 12 on the card, adding "31" passes on "7,12,31". A car that is already there is
// not filtered out here.
void TfrmTimeCard::AddCars(const std::string& Cars) {
  std::string Text;
  for (const std::string& C : Core.Cars) Text += C + ",";
  RefreshTimeCard(Text + Cars);
  if (!isVisible()) show();
}

void TfrmTimeCard::UpdateCarList() {
  std::string Text;
  for (const std::string& C : Core.Cars) Text += C + ",";
  if (FHooks.Prompts) FHooks.Prompts->InputQuery("Time Card", "Cars to display", Text);
  // Cars taken off the list would otherwise leave their rows in the table.
  Core.EmptyTable();
  RefreshTimeCard(Text);
}

void TfrmTimeCard::UpdateMenuItem() {
  // Saved while the grid still has its columns; the next line takes the dataset away.
  SaveSettings(nullptr, "");
  dbgResults->SetDataset(nullptr);
  FTableDataset.reset();
  Core.DropTable();
  // The rebuild once control is back in the event loop.
  QueueRefresh();
  // The setup dialog's time card page mirrors the options.
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabF6Show();
}

// A custom view is sorted in memory by the clicked field, while the card's table is put in order
// by choosing an index.
void TfrmTimeCard::TitleClick(int Col) {
  const int Field = dbgResults->FieldIndex(Col);
  IGridDataset* D = dbgResults->Dataset();
  if (!D || Field < 0) return;
  const std::string Name = D->FieldName(Field);
  if (ShowsCustomView()) {
    if (!ApplyTitleClick(Sort, Name, [this](const std::string& F) { return FRows->FindField(F) >= 0; })) return;
    FRows->SortBy(Sort.SortField);
    // The same row number now stands for another record, so the cached row must go before the grid
    // paints again.
    FPaintRow = -1;
    dbgResults->Refresh();
  } else if (Core.Table()) {
    FPaintRow = -1;
    SelectIndex(*Core.Table(), Name, dbgResults);
  }
}

void TfrmTimeCard::SaveCsv() {
  if (!FHooks.Prompts || !FTableDataset) return;
  std::string Name;
  if (!FHooks.Prompts->SaveFileDialog(CsvSaveRequest(TCsvWindow::TimeCard), Name)) return;
  // The export takes the card's own table, whichever view the grid shows.
  ExportDbGridToCsv(FTableDataset.get(), Name);
}

// Runs a single read-only statement and puts its result on the grid as the custom view. The checks
// and the query come before the grid is touched, so a refused, cancelled or failed statement
// leaves the former view in place.
bool TfrmTimeCard::RunStatement(const std::string& Statement) {
  const bool OnCard = RunsOnCard(Statement, Core.TableName());
  // A statement on the card's own table runs in the card's database; any other goes to the session
  // database, which may not be open.
  DbDatabase* Db = OnCard ? &Core.Database() : SessionDatabase;
  if (!Db) {
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage("No session database is open.", TMessageKind::Error);
    return false;
  }
  // Window events go on during a query, so the menu can ask for a second one; it is dropped
  // without a message.
  if (UserQueryRunning()) return false;
  {
    // Only one statement that changes nothing runs here.
    std::unique_lock<std::recursive_mutex> Lock(FeedBufferLock, std::defer_lock);
    if (!OnCard) Lock.lock();
    std::string Why;
    if (!DbQuery::IsSingleReadOnlyQuery(*Db, Statement, &Why)) {
      // The message box runs an event loop of its own; holding the lock meanwhile would block the
      // feed until the user answers.
      if (Lock.owns_lock()) Lock.unlock();
      if (FHooks.Prompts)
        FHooks.Prompts->ShowMessage("The query was not run: " + Why + ".", TMessageKind::Error);
      return false;
    }
  }
  // The session database is written by the feed pump: the query reads it
  // on a connection of its own, with the window events (and its Cancel)
  // going on; the card's own table is the window's alone.
  std::recursive_mutex CardOnly;
  TUserQueryRequest Request;
  Request.Asker = this;
  Request.Text = Statement;
  // The request takes a lock in both cases. A query on the card gets a local one that nobody else
  // holds, so it does not wait for the feed.
  Request.Lock = OnCard ? &CardOnly : &FeedBufferLock;
  Request.Writer = [Db] { return Db; };
  const QPointer<TfrmTimeCard> Alive(this);
  TUserQueryResult R = RunUserQuery(Request);
  // The card can be deleted while the query lets events through, so no member may be touched
  // before this test.
  if (!Alive || R.Busy || R.End == DbUserSqlEnd::Cancelled) return false;
  if (R.End != DbUserSqlEnd::Done) {
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage(R.Message, TMessageKind::Error);
    return false;
  }
  auto Rows = std::make_unique<TTimeCardRows>();
  DbQuery Query;
  // TTimeCardRows takes its rows from a DbQuery, so the finished result is put into one first.
  Query.SetResult(std::move(R.Names), std::move(R.Rows));
  Rows->Take(Query);
  // The assignment below frees the former rows, so the grid has to let go of them first.
  dbgResults->SetDataset(nullptr);
  FRows = std::move(Rows);
  ShowRows();
  return true;
}

// Offers the statement for editing and then runs it; the presets and the top laps filter come
// through here too, so their text can be changed first. An emptied text ends the custom view: the
// table returns to the grid and the next prompt starts from the default statement.
void TfrmTimeCard::setCustomQuery() {
  const std::string Default = TimeCardPreset(TTimeCardPreset::All, Core.TableName());
  if (QueryText.empty()) QueryText = Default;
  std::string Text = QueryText;
  if (FHooks.Prompts)
    FHooks.Prompts->InputQuery("Custom Query (" + Core.TableName() + ")",
                               "Enter Query String, clear to disable Custom Query", Text);
  QueryText = Text;
  if (Trim(QueryText).empty()) {
    QueryText = Default;
    ShowTable();
    ResetColumns();
    dbgResults->Refresh();
    return;
  }
  // After a failure the check goes by what the grid still shows.
  if (!RunStatement(QueryText)) ::SetChecked(Menus(), "mnuCustomQuery", ShowsCustomView());
}

void TfrmTimeCard::TopLapsFilter() {
  if (!FHooks.Prompts) return;
  const std::string Answer = FHooks.Prompts->InputBox("Top Laps Filter", "Enter Number of Fast Laps to Include", "");
  const std::optional<int32_t> Laps = LapCountOf(Answer);
  // An answer that gives no lap count ends here, with the former query text kept.
  if (!Laps) {
    FHooks.Prompts->ShowMessage(InvalidLapCountMessage(Answer), TMessageKind::Error);
    return;
  }
  QueryText = TopLapsStatement(Core.TableName(), *Laps);
  setCustomQuery();
}

void TfrmTimeCard::RunPreset(TTimeCardPreset Preset) {
  QueryText = TimeCardPreset(Preset, Core.TableName());
  setCustomQuery();
}

// Fills the card with two cars and filters it by the elapsed times of the laps found for them
// around a target time. One answer can hold everything, as in "7,12,350", and what is missing is
// asked for afterwards. Both cars are checked before the table is emptied, so an unknown car
// leaves the laps on the card alone.
void TfrmTimeCard::Compare2Laps() {
  if (!Core.HasTable() && FCardHooks.ShowTimeCard) FCardHooks.ShowTimeCard("X");
  IUserPrompts* P = FHooks.Prompts;
  if (!P) return;
  std::string Preset;
  int Taken = 0;
  // Offers the first two cars on the card, passing over the "X" it may have been opened with: X,
  // 7, 12 and 31 give "7,12,".
  for (const std::string& C : Core.Cars)
    if (C != "X" && Taken < 2) {
      Preset += C + ",";
      ++Taken;
    }
  std::string Answer = Preset;
  P->InputQuery("Compare 2 Cars", "Car 1[,Car 2[,ElapsedTime]]:", Answer);
  const TCompareSplit First = SplitCompareAnswer(Answer);
  // The elapsed times of the car's completed laps, the start's entry 0
  // included, as the lookup counts them; empty when it has no lap, null
  // when it is unknown (an empty number). The entry of the lap in
  // progress, which has no elapsed time yet, is no lap: its 0 would stand
  // for the car's last lap at and after the finish.
  const auto LapsOf = [](const std::string& Car) -> std::optional<std::vector<int64_t>> {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindCompetitor(Car, -1, true);
    if (I < 0) return std::nullopt;
    std::vector<int64_t> Times;
    bool AnyLap = false;
    const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
    // With Laps at 3 the entries 0 to 3 are taken, or fewer when the list is shorter; entry 4
    // would be the lap in progress.
    for (size_t J = 0; J < C.LapTimes.size() && J <= static_cast<size_t>(std::max(0, C.Laps)); ++J) {
      const TLapTimes& L = C.LapTimes[J];
      Times.push_back(L.ElapsedTime);
      AnyLap = AnyLap || L.Lap > 0;
    }
    // The start's entry by itself does not make a lap, so a car that has only that counts as
    // having none.
    if (!AnyLap) Times.clear();
    return Times;
  };
  const auto Check = [P](const std::string& Car, const std::optional<std::vector<int64_t>>& Laps) {
    if (!Laps) {
      P->ShowMessage("Could not find Car " + Car, TMessageKind::Error);
      return false;
    }
    if (Laps->empty()) {
      P->ShowMessage("Car " + Car + " has no lap data.", TMessageKind::Error);
      return false;
    }
    return true;
  };
  const auto Laps1 = LapsOf(First.First);
  if (!Check(First.First, Laps1)) return;
  std::string Car2, TimeText;
  if (Trim(First.Rest).empty()) {
    Car2 = Trim(P->InputBox("Compare 2 Cars", "Car 2:", ""));
  } else {
    const TCompareSplit Second = SplitCompareAnswer(First.Rest);
    Car2 = Second.First;
    TimeText = Second.Rest;
  }
  const auto Laps2 = LapsOf(Car2);
  if (!Check(Car2, Laps2)) return;
  Core.EmptyTable();
  Core.Cars.clear();
  Core.Caption.clear();
  // The title has to go together with the caption, because SyncOptions would copy the old title
  // into the empty caption during the fill.
  setWindowTitle("");
  RefreshTimeCard(First.First + "," + Car2);
  if (!isVisible()) show();
  if (Trim(TimeText).empty()) TimeText = P->InputBox("Compare 2 Cars", "ElapsedTime", "");
  double Units = 1000;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The divisor between the stored elapsed times and the values the filter is given. A factor of
    // 10 makes it 10000; a factor of 0 or less counts as 1 and makes it 1000.
    Units = 1000.0 * (LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1);
  }
  const std::optional<int64_t> Target = CompareTarget(TimeText, Units);
  if (!Target) {
    P->ShowMessage("Could not calculate ElapsedTime:" + TimeText, TMessageKind::Error);
    return;
  }
  const int64_t T1 = *CompareLapTime(*LapsOf(First.First), *Target);
  const int64_t T2 = *CompareLapTime(*LapsOf(Car2), *Target);
  DbTable* T = Core.Table();
  if (!T) return;
  // Either car may have the later time, and the filter gets the lower one first: 350000 and 348000
  // with a divisor of 1000 give 348 and 350.
  T->SetFilter(CompareFilter(std::min(T1, T2) / Units, std::max(T1, T2) / Units));
  T->SetFiltered(true);
  FPaintRow = -1;
  dbgResults->Refresh();
}

// Gathers the settings, the row's values and the live car, and leaves the choice of text and
// colours to TimeCardCellLook. The title row and an empty dataset keep the grid's own look.
void TfrmTimeCard::Paint(int Col, int Row, TCellLook& Look) {
  IGridDataset* D = dbgResults->Dataset();
  if (!D || Row < 1) return;
  const int Field = dbgResults->FieldIndex(Col);
  if (Field < 0 || D->RecordCount() == 0) return;
  try {
    // The row is read once for all its cells. Code that changes the rows or their order must set
    // FPaintRow to -1, or the old values would be painted.
    if (FPaintRow != Row) {
      FPaintValues = D->RowValues(Row);
      FPaintRow = Row;
    }
    const auto ValueOf = [&](const char* Name) {
      const int F = D->FindField(Name);
      // A custom query need not return "Car" or "Lap"; a missing field gives an empty value
      // instead of an error.
      return F >= 0 && static_cast<size_t>(F) < FPaintValues.size() ? FPaintValues[static_cast<size_t>(F)] : DbValue();
    };
    TTimeCardLookSettings S;
    // White when the hook is not set.
    S.WindowColor = FCardHooks.MainColor ? FCardHooks.MainColor() : 0x00FFFFFF;
    S.ShadeColor = Options.Paint.ShadedColor;
    S.TeamCars = Options.Paint.TeamCars;
    S.TeamCarColor = Options.Paint.TeamCarColor;
    S.HighlightColor = Options.Paint.HighlightColor;
    S.CarColorRow = Checked("mnuCarColorRow");
    S.ShowMinutes = Options.ShowMinutes;
    S.ShowAsSpeed = Checked("mnuShowAsSpeed");
    S.MPG = Checked("mnuMPG");
    S.CardCars = Core.Cars.size();
    S.FontColor = FromQColor(dbgResults->palette().color(QPalette::Text));
    TTimeCardRowCar Car;
    const std::string Number = Trim(ValueOf("Car").AsString());
    {
      // What is needed is copied out under the lock, so the feed is not held up while the look is
      // worked out.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      S.Metric = LiveSession.Metric;
      S.TrackLength = LiveSession.TrackLength;
      S.Decimals = LiveSession.Decimals;
      S.DefaultCarColor = DefaultCarColor;
      // An empty number is not looked up; for it, and for a car that is not found, Car keeps its
      // defaults.
      const int32_t I = Number.empty() ? -1 : FindCompetitor(Number);
      if (I >= 0) {
        const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
        Car.Known = true;
        Car.Number = C.Number;
        Car.FastLap = C.FastLap;
        Car.CarColor = C.CarColor;
        Car.PenColor = C.PenColor;
        Car.ClassColor = GetClassColor(C.ClassName);
      }
    }
    const TTimeCardLook L = TimeCardCellLook(S, D->FieldName(Field), D->Kind(Field),
                                             FPaintValues[static_cast<size_t>(Field)], Row, ValueOf("Lap"), Car);
    Look.Background = L.Background;
    Look.TextColor = L.TextColor;
    Look.Text = L.Text;
    Look.Indent = L.Indent;
    Look.Alignment = L.Alignment == TTimeCardAlign::Right    ? TCellAlign::Right
                     : L.Alignment == TTimeCardAlign::Center ? TCellAlign::Center
                                                             : TCellAlign::Left;
  } catch (const std::exception&) {
    // The cell stays as far as it got.
  }
}

void TfrmTimeCard::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // Spontaneous events come from the window system, as when a minimised window is restored, and
  // call for no rebuild.
  if (!Event->spontaneous()) Rebuild(false);
}

void TfrmTimeCard::hideEvent(QHideEvent* Event) {
  TAnalysisWindow::hideEvent(Event);
  // Only a card that is hidden itself, not one whose page is put behind another.
  if (!isHidden()) return;
  // A real closing is dealt with at once, and the flag serves for this one hide only.
  if (FClosing) {
    FClosing = false;
    Forget();
    return;
  }
  // Qt also hides a widget while it is given a new parent, and it may be shown again right after.
  // The test therefore waits for the event loop, and a card that is visible again by then keeps
  // its cars. With this as context, the call is dropped if the card is deleted first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (isHidden()) Forget();
      },
      Qt::QueuedConnection);
}

// Leaves a hidden card with no cars, rows, table or caption, so the next showing starts from a new
// table. Unless cars are added first, the next refill finds none and shows them all.
void TfrmTimeCard::Forget() {
  if (FHooks.FocusMain) FHooks.FocusMain();
  Core.Cars.clear();
  Core.CarList.clear();
  dbgResults->SetDataset(nullptr);
  FRows.reset();
  FTableDataset.reset();
  Core.DropTable();
  Core.Caption.clear();
}

void TfrmTimeCard::closeEvent(QCloseEvent* Event) {
  // A closed card is hidden, never freed: it stays in the list.
  setWindowTitle("Hide");
  // Raised before the base class handles the event, so that the hide it brings about is taken for
  // a closing.
  FClosing = true;
  TAnalysisWindow::closeEvent(Event);
}
