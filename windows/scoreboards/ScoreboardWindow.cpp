#include "windows/scoreboards/ScoreboardWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <filesystem>

#include "common/FileNames.h"
#include "model/ChampionshipPoints.h"
#include "model/LiveTrack.h"
#include "model/ModelView.h"
#include "model/SessionRecords.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StringGrid.h"

namespace {

TAnalysisWindow::TTraits ScoreboardTraits(int32_t Tag) {
  TAnalysisWindow::TTraits T;
  T.FormName = Tag == 0 ? "F7" : "F7_" + std::to_string(Tag);
  T.Caption = "F7 - Scoreboard";
  return T;
}

// Columns 0 to 20 of a board without settings.
const std::vector<std::string>& DefaultTitles() {
  static const std::vector<std::string> Titles = {
      "CK",          "P",    "Nr",     "Name", "FastTime", "Gap", "FL",     "Laps",      "LapTime",  "± FLT", "PTS",
      "PTime",       "± PT", "ElapsedTime", "Diff", "Gap2Us", "Pits", "LSP", "Status", "BestSpeed", "LastSpeed"};
  return Titles;
}

// A built-in flag: a plain field of the flag's colour (a chequered one for
// the chequered flag).
QImage BuiltInFlag(TScoreboardFlag Flag) {
  QImage Image(48, 32, QImage::Format_ARGB32);
  QColor Colour = Qt::lightGray;
  switch (Flag) {
    case TScoreboardFlag::Green: Colour = QColor(0, 160, 0); break;
    case TScoreboardFlag::Yellow: Colour = Qt::yellow; break;
    case TScoreboardFlag::Red: Colour = Qt::red; break;
    case TScoreboardFlag::White: Colour = Qt::white; break;
    case TScoreboardFlag::Checker: Colour = Qt::white; break;
    case TScoreboardFlag::Unflagged: break;
  }
  Image.fill(Colour);
  if (Flag == TScoreboardFlag::Checker) {
    QPainter P(&Image);
    for (int Y = 0; Y < 4; ++Y)
      for (int X = 0; X < 6; ++X)
        if ((X + Y) % 2) P.fillRect(X * 8, Y * 8, 8, 8, Qt::black);
  }
  return Image;
}

QLabel* PanelLabel(QWidget* Parent, QVBoxLayout* Layout, const char* Name, const char* Text, bool Bold) {
  auto* L = new QLabel(QString::fromUtf8(Text), Parent);
  L->setObjectName(Name);
  if (Bold) {
    QFont F = L->font();
    F.setBold(true);
    L->setFont(F);
  }
  Layout->addWidget(L);
  return L;
}

}  // namespace

const std::vector<TMenuRow>& ScoreboardMenuRows() {
  static const std::vector<TMenuRow> Rows = {
      {.Name = "mnuRefresh", .Caption = "Refresh", .ShortCut = "F5"},
      {.Name = "mnuAutoDisplayMode", .Caption = "Auto Display Mode", .Checkable = true, .Checked = true},
      {.Name = "mnuShowAll", .Caption = "Show All Cars", .Checkable = true, .Checked = true},
      {.Name = "mnuExcludeOtherClasses", .Caption = "Exclude Other Classes", .Checkable = true},
      {.Name = "mnuClose", .Caption = "Close", .ShortCut = "Shift+F2"},
  };
  return Rows;
}

TF7::TF7(int32_t BoardTag, TAnalysisHooks Hooks)
    : TAnalysisWindow(ScoreboardTraits(BoardTag), Hooks), Core(BoardTag), Tag(BoardTag), FHooks(std::move(Hooks)) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  pnlSessionInfo = new QWidget(this);
  pnlSessionInfo->setObjectName("pnlSessionInfo");
  auto* Panel = new QVBoxLayout(pnlSessionInfo);
  imgLogo1 = PanelLabel(pnlSessionInfo, Panel, "imgLogo1", "", false);
  imgFlag = PanelLabel(pnlSessionInfo, Panel, "imgFlag", "", false);
  labSession = PanelLabel(pnlSessionInfo, Panel, "labSession", "Session", false);
  valSession = PanelLabel(pnlSessionInfo, Panel, "valSession", "", true);
  labSessionTime = PanelLabel(pnlSessionInfo, Panel, "labSessionTime", "Session Time", false);
  valSessionTime = PanelLabel(pnlSessionInfo, Panel, "valSessionTime", "", true);
  labTimeToGo = PanelLabel(pnlSessionInfo, Panel, "labTimeToGo", "Time To Go", false);
  valTimeToGo = PanelLabel(pnlSessionInfo, Panel, "valTimeToGo", "", true);
  labGreenTime = PanelLabel(pnlSessionInfo, Panel, "labGreenTime", "Green Time", false);
  valGreenTime = PanelLabel(pnlSessionInfo, Panel, "valGreenTime", "", true);
  labYellowTime = PanelLabel(pnlSessionInfo, Panel, "labYellowTime", "Yellow Time", false);
  valYellowTime = PanelLabel(pnlSessionInfo, Panel, "valYellowTime", "", true);
  labYellowPeriods = PanelLabel(pnlSessionInfo, Panel, "labYellowPeriods", "Yellow Periods", false);
  valYellowPeriods = PanelLabel(pnlSessionInfo, Panel, "valYellowPeriods", "", true);
  labTimeOfDay = PanelLabel(pnlSessionInfo, Panel, "labTimeOfDay", "Time Of Day", false);
  valTimeOfDay = PanelLabel(pnlSessionInfo, Panel, "valTimeOfDay", "", true);
  labTotalLaps = PanelLabel(pnlSessionInfo, Panel, "labTotalLaps", "Total Laps", false);
  valTotalLaps = PanelLabel(pnlSessionInfo, Panel, "valTotalLaps", "", true);
  imgLogo2 = PanelLabel(pnlSessionInfo, Panel, "imgLogo2", "", false);
  imgLogo2->hide();
  Panel->addStretch(1);
  for (QLabel* L : {labGreenTime, valGreenTime}) L->setStyleSheet("color: #004000");
  for (QLabel* L : {labYellowTime, valYellowTime, labYellowPeriods, valYellowPeriods}) L->setStyleSheet("color: #808000");
  Layout->addWidget(pnlSessionInfo);
  sgdResults = new TStringGrid(this);
  sgdResults->setObjectName("sgdResults");
  sgdResults2 = new TStringGrid(this);
  sgdResults2->setObjectName("sgdResults2");
  sgdResults2->hide();
  Layout->addWidget(sgdResults, 1);
  Layout->addWidget(sgdResults2, 1);
  for (TStringGrid* G : {sgdResults, sgdResults2}) {
    G->SetFixedRows(1);
    G->SetRowCount(2);
  }
  SetGrid(*sgdResults);
  SetGrip(*sgdResults);
  SetMenuRows(ScoreboardMenuRows());
  AttachPopupMenu(*sgdResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  resize(900, 600);
  SetupColumns(DefaultTitles());
  LoadFlagPictures(FHooks.DataFolder ? FHooks.DataFolder() : std::string());
  Refresh = [this] { UpdateBoard(false); };
  MenuClick = [this](const std::string& Item) {
    if (Item == "mnuRefresh") {
      UpdateBoard(true);
    } else if (Item == "mnuClose") {
      mnuCloseClick();
    } else if (Item == "mnuExcludeOtherClasses") {
      Core.ResetPending = true;
      UpdateBoard(false);
    } else {
      UpdateBoard(false);
    }
  };
}

void TF7::LoadFlagPictures(const std::string& DataFolder) {
  const TScoreboardFlag Flags[6] = {TScoreboardFlag::Unflagged, TScoreboardFlag::Green, TScoreboardFlag::Yellow,
                                    TScoreboardFlag::Red,       TScoreboardFlag::White, TScoreboardFlag::Checker};
  for (TScoreboardFlag F : Flags) {
    QImage Image;
    const std::string Path = DataFolder + "images/" + ScoreboardFlagFile(F);
    if (!DataFolder.empty() && std::filesystem::exists(Path)) Image.load(QString::fromStdString(Path));
    if (Image.isNull()) Image = BuiltInFlag(F);
    FFlags[static_cast<size_t>(F)] = Image.convertToFormat(QImage::Format_ARGB32);
  }
  FFlagImageName.clear();
}

void TF7::SetupColumns(const std::vector<std::string>& Keys) {
  for (TStringGrid* G : {sgdResults, sgdResults2}) {
    G->SetColCount(static_cast<int>(Keys.size()));
    for (size_t C = 0; C < Keys.size(); ++C) G->SetCell(static_cast<int>(C), 0, Keys[C]);
  }
}

std::vector<std::string> TF7::ColumnKeys() const {
  std::vector<std::string> Keys;
  for (int C = 0; C < sgdResults->ColCount(); ++C) Keys.push_back(sgdResults->Cell(C, 0));
  return Keys;
}

void TF7::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  FormShow();
}

TScoreboardOptions TF7::BoardOptions() const {
  TScoreboardOptions O;
  O.ShowAllCars = Checked("mnuShowAll");
  O.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  O.AutoDisplayMode = Checked("mnuAutoDisplayMode");
  O.PositionPoints = PointsByPosition;
  return O;
}

void TF7::UpdateBoard(bool Reset) {
  if (!isVisible()) return;
  TScoreboardOptions O = BoardOptions();
  bool Laid = false;
  std::string Series;
  {
    TModelReadGuard Guard;
    const TModelView& View = Guard.View();
    // A new session code or a change of the oval flag: the next rebuild
    // starts from an empty table.
    if (!FSeen || View.ViewSession().SessionCode != FLastSessionCode || View.Track().OvalTrack != FLastOval) {
      if (FSeen) Core.ResetPending = true;
      FSeen = true;
      FLastSessionCode = View.ViewSession().SessionCode;
      FLastOval = View.Track().OvalTrack;
    }
    Laid = Core.Rebuild(View, O, Reset);
    if (Laid) Series = View.LiveSession().Series;
  }
  if (Laid) {
    FFlagImageName.clear();
    LoadSeriesLogo(Series);
  }
  if (O.ShowAllCars && !Checked("mnuShowAll")) ::SetChecked(Menus(), "mnuShowAll", true);
  FillGrids();
}

void TF7::FillGrids() {
  TScoreboardGridText First, Second;
  First.Keys = ColumnKeys();
  Second.Keys = First.Keys;
  TScoreboardFillOptions O;
  O.TopRow = TopRow;
  O.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  O.ShowMinutes = Options.ShowMinutes;
  O.VisibleRows = sgdResults->VisibleRowCount();
  TScoreboardPanel Panel;
  {
    TModelReadGuard Guard;
    const TModelView& View = Guard.View();
    O.TeamClass = View.TeamCarIndex() >= 0 ? View.TeamCar().ClassName : std::string();
    O.OrderLength = static_cast<int>(View.ViewOrder().size());
    FillScoreboardGrids(Core.Table(), View, O, First, Second);
    Panel = ScoreboardPanelValues(View.ViewSession(), View.LiveSession(), View.Track().OvalTrack);
  }
  // The widgets take only what the fill copied, without the lock.
  TScoreboardGridText* Texts[2] = {&First, &Second};
  TStringGrid* Grids[2] = {sgdResults, sgdResults2};
  for (int G = 0; G < 2; ++G) {
    if (G == 1 && !O.TwoGrids) break;
    Grids[G]->SetRowCount(Texts[G]->RowCount);
    for (size_t R = 1; R < Texts[G]->Rows.size(); ++R)
      for (size_t C = 0; C < Texts[G]->Keys.size(); ++C)
        if (const auto& Text = Texts[G]->Rows[R][C]) Grids[G]->SetCell(static_cast<int>(C), static_cast<int>(R), *Text);
  }
  const std::string Picture = ScoreboardFlagFile(Panel.Flag);
  if (Picture != FFlagImageName) {
    FFlagImageName = Picture;
    imgFlag->setPixmap(QPixmap::fromImage(FFlags[static_cast<size_t>(Panel.Flag)]));
  }
  auto Q = [](const std::string& S) { return QString::fromStdString(S); };
  valSession->setText(Q(Panel.Session));
  valSessionTime->setText(Q(Panel.SessionTime));
  valTimeToGo->setText(Q(Panel.TimeToGo));
  valGreenTime->setText(Q(Panel.GreenTime));
  valYellowTime->setText(Q(Panel.YellowTime));
  valYellowPeriods->setText(Q(Panel.YellowPeriods));
  valTimeOfDay->setText(Q(Panel.TimeOfDay));
  valTotalLaps->setText(Q(Panel.TotalLaps));
  labTimeToGo->setText(Q(Panel.TimeToGoCaption));
  labGreenTime->setText(Q(Panel.GreenCaption));
  labYellowTime->setText(Q(Panel.YellowCaption));
  labTotalLaps->setVisible(Panel.TotalLapsVisible);
  valTotalLaps->setVisible(Panel.TotalLapsVisible);
}

std::string TF7::BoardSection(const std::string& Section) const {
  return Section.empty() || Section == "F7" ? "TimingWindow_" + std::to_string(Tag) : Section;
}

void TF7::LoadBoardSettings(const IniFile& Ini, const std::string& GivenSection) {
  const std::string S = BoardSection(GivenSection);
  const QRect G = isMaximized() ? normalGeometry() : geometry();
  if (isWindow())
    setGeometry(Ini.ReadInteger(S, "Left", G.left()), Ini.ReadInteger(S, "Top", G.top()),
                Ini.ReadInteger(S, "Width", G.width()), Ini.ReadInteger(S, "Height", G.height()));
  if (Ini.ReadBool(S, "Maximized", false) && isWindow()) showMaximized();
  RowSpace = Ini.ReadInteger(S, "RowSpace", RowSpace);
  const std::string Columns = Ini.SectionExists(S) ? S : std::string("SessionResults");
  const std::vector<std::string> Current = ColumnKeys();
  const int Count = Ini.ReadInteger(Columns, "ColCount", static_cast<int>(Current.size()));
  std::vector<std::string> Keys;
  std::vector<int> Widths;
  for (int I = 0; I < Count; ++I) {
    const std::string Def = static_cast<size_t>(I) < Current.size() ? Current[static_cast<size_t>(I)] : std::string();
    std::string Title = Ini.ReadString(Columns, "ColumnTitle_" + std::to_string(I), Def);
    if (Title == "LastTime") Title = "LapTime";
    Keys.push_back(Title);
    Widths.push_back(Ini.ReadInteger(Columns, "ColumnWidth_" + std::to_string(I), sgdResults->DefaultColWidth()));
  }
  SetupColumns(Keys);
  for (TStringGrid* Grid : {sgdResults, sgdResults2})
    for (size_t I = 0; I < Widths.size(); ++I) Grid->SetColWidth(static_cast<int>(I), Widths[I]);
  TopRow = Ini.ReadInteger(Columns, "TopRow", 0);
  Core.ResetPending = true;
  if (isVisible()) UpdateBoard(false);
}

void TF7::SaveBoardSettings(IniFile& Ini, const std::string& GivenSection) {
  const std::string S = BoardSection(GivenSection);
  const bool Maximized = isMaximized();
  Ini.WriteBool(S, "Maximized", Maximized);
  if (isWindow()) {
    // The normal placement, also while maximised.
    const QRect G = Maximized ? normalGeometry() : geometry();
    Ini.WriteInteger(S, "Left", G.left());
    Ini.WriteInteger(S, "Top", G.top());
    Ini.WriteInteger(S, "Width", G.width());
    Ini.WriteInteger(S, "Height", G.height());
  }
  Ini.WriteInteger(S, "RowSpace", RowSpace);
  const std::vector<std::string> Keys = ColumnKeys();
  Ini.WriteInteger(S, "ColCount", static_cast<int>(Keys.size()));
  for (size_t I = 0; I < Keys.size(); ++I) {
    Ini.WriteString(S, "ColumnTitle_" + std::to_string(I), Keys[I]);
    Ini.WriteInteger(S, "ColumnWidth_" + std::to_string(I), sgdResults->ColWidth(static_cast<int>(I)));
  }
  Ini.WriteInteger(S, "TopRow", TopRow);
}

void TF7::LoadSeriesLogo(const std::string& Series) {
  const std::string Folder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  const std::string Name = CleanFileName(Series);
  if (Folder.empty() || Name.empty()) return;
  const std::string Path = Folder + "images/" + Name + ".bmp";
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(Path, Ec)) return;
  QImage Logo;
  // A picture that does not load leaves the logo as it was.
  if (Logo.load(QString::fromStdString(Path))) imgLogo1->setPixmap(QPixmap::fromImage(Logo));
}
