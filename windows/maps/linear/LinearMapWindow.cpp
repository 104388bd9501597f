/*
 * Draws the cars as shapes along a gap line and shows the picture in a window that can float or be
 * docked. The timer, menu commands, resizes and shows all end in RefreshDisplay, which collects
 * the options, colours and text metrics, builds a scene under FeedBufferLock, and paints it into
 * FBuffer after the lock is released. The picture control then copies FBuffer to the screen, and a
 * left click is looked up in the HitZones filled by that same scene build. The check marks of the
 * popup menu are themselves the option state, read afresh for each scene. Colours, widths and time
 * ranges live in Fields, and part of them goes to and from the ini file.
 */
#include "windows/maps/linear/LinearMapWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"

namespace {

// Serves as both the widget's object name and the ini section, so a changed value would no longer
// find settings saved under the old one.
constexpr const char* kSection = "frmLinearMap";

QColor ToQColor(TColor C, uint8_t Alpha = 255) {
  const TColor Rgb = ColorToRGB(C);
  return QColor(RedOf(Rgb), GreenOf(Rgb), BlueOf(Rgb), Alpha);
}

TColor FromQColor(const QColor& C) {
  return RGBColor(static_cast<uint8_t>(C.red()), static_cast<uint8_t>(C.green()), static_cast<uint8_t>(C.blue()));
}

// Items whose click runs toggleMenuItem.
constexpr const char* kToggled[] = {"mnuHorizontal",
                                    "mnuVertical",
                                    "mnuTimeGap",
                                    "mnuDistanceGap",
                                    "mnu1Lap",
                                    "mnuHalfLap",
                                    "mnuStayOnTop",
                                    "mnuHideBorders",
                                    "mnuFast6Colors",
                                    "mnuHighlightSlowCars",
                                    "mnuHighlightSlowCarsInSection",
                                    "mnuHighlightTeamCars",
                                    "mnuShowOverTake"};

// Laying out a text is the slow part, so each string is laid out once and then reused from the
// cache. The colour is not part of the cached layout: it comes from the pen set just before
// drawing, so one entry serves a number in several colours.
void PaintText(QPainter& P, TLinearMapPaintCache& Cache, const QFontMetrics& M, const TSceneText& T) {
  const QString S = QString::fromStdString(T.Text);
  auto It = Cache.Texts.find(S);
  if (It == Cache.Texts.end()) {
    // Bounded: the texts of one session are car numbers and a few labels.
    if (Cache.Texts.size() > 2000) Cache.Texts.clear();
    QStaticText Laid(S);
    Laid.setTextFormat(Qt::PlainText);
    Laid.prepare(QTransform(), Cache.Font);
    It = Cache.Texts.insert(S, Laid);
  }
  // Alignment moves the left edge by the rounded width. A text 24.6 wide counts as 25, so at X =
  // 100 it starts at 75 when right aligned and at 88 when centred (25 / 2 is 12). With Middle set,
  // Y = 50 and a font height of 13 give a top of 44.
  const int Width = static_cast<int>(std::lround(It->size().width()));
  int X = T.X;
  if (T.Align == TSceneAlign::Right) X -= Width;
  if (T.Align == TSceneAlign::Center) X -= Width / 2;
  const int Top = T.Middle ? T.Y - M.height() / 2 : T.Y;
  P.setPen(ToQColor(T.Color));
  P.drawStaticText(X, Top, *It);
}

void PaintLine(QPainter& P, const TSceneLine& L) {
  // The map's lines run along the pixel rows and columns: a one-pixel fill,
  // which the raster engine does far faster than an antialiased line.
  if (L.From.X == L.To.X || L.From.Y == L.To.Y) {
    // Built from two corners, a QRect includes both, so a line from (3, 7) to (3, 20) fills 1 x 14
    // pixels. The min and max put the corners in order, because a line drawn upwards or leftwards
    // would otherwise give an invalid rectangle and fill nothing.
    const QRect R(QPoint(std::min(L.From.X, L.To.X), std::min(L.From.Y, L.To.Y)),
                  QPoint(std::max(L.From.X, L.To.X), std::max(L.From.Y, L.To.Y)));
    P.fillRect(R, ToQColor(L.Color, L.Alpha));
    return;
  }
  P.setPen(QPen(ToQColor(L.Color, L.Alpha), 1));
  // The half pixel moves both ends from pixel corners to pixel centres, so that the antialiased
  // one-pixel line is not smeared over two rows.
  P.drawLine(QPointF(L.From.X + 0.5, L.From.Y + 0.5), QPointF(L.To.X + 0.5, L.To.Y + 0.5));
}

// The convex polygon with every edge moved outwards by D (inwards when
// negative): each vertex moves along the bisector of its two edges'
// outward normals.
QPolygonF OffsetPolygon(const std::vector<TScenePoint>& Points, double D) {
  const size_t N = Points.size();
  QPolygonF Out;
  Out.reserve(static_cast<qsizetype>(N));
  // The orientation decides which side is outside.
  double Area = 0;
  for (size_t I = 0; I < N; ++I) {
    const TScenePoint& A = Points[I];
    const TScenePoint& B = Points[(I + 1) % N];
    Area += static_cast<double>(A.X) * B.Y - static_cast<double>(B.X) * A.Y;
  }
  // Area is twice the signed area. The square (0,0), (10,0), (10,10), (0,10) sums to 200, so Side
  // is 1 and its first edge gets the normal (0, -1), which points up and out since Y grows
  // downwards. The same square listed the other way round gives -200, and Side turns the normals
  // outwards again.
  const double Side = Area > 0 ? 1.0 : -1.0;
  const auto Normal = [&](const TScenePoint& A, const TScenePoint& B) {
    const double Dx = B.X - A.X, Dy = B.Y - A.Y;
    const double L = std::hypot(Dx, Dy);
    // Two equal neighbouring points have no direction. The zero normal avoids a division by zero
    // and leaves the vertex to follow its other edge alone.
    return L > 0 ? QPointF(Side * Dy / L, -Side * Dx / L) : QPointF(0, 0);
  };
  for (size_t I = 0; I < N; ++I) {
    const TScenePoint& V = Points[I];
    const QPointF N1 = Normal(Points[(I + N - 1) % N], V), N2 = Normal(V, Points[(I + 1) % N]);
    // Dividing the summed normals by 1 plus their dot product moves both edges by exactly D. At a
    // right-angled corner with normals (-1, 0) and (0, -1), Dot is 1 and D = 1 moves the vertex by
    // (-1, -1). When the edges almost fold back on each other, Dot nears 0 and the vertex would
    // shoot far away, so below 0.1 it follows the first normal only.
    const double Dot = 1 + N1.x() * N2.x() + N1.y() * N2.y();
    const QPointF Move = Dot > 0.1 ? (N1 + N2) * (D / Dot) : N1 * D;
    Out << QPointF(V.X + Move.x(), V.Y + Move.y());
  }
  return Out;
}

// The ring of a marker: the band between its shape grown and shrunk by
// half the edge width, filled as one convex piece per edge (the raster
// engine fills convex pieces many times faster than a band with a hole or
// a wide stroke).
void PaintRing(QPainter& P, const std::vector<TScenePoint>& Shape, double Half, const QColor& Color) {
  if (Shape.size() < 3) return;
  // Both polygons keep the vertex count and order of Shape, which is what lets the loop pair
  // Outer[I] with Inner[I] as the sides of one piece.
  const QPolygonF Outer = OffsetPolygon(Shape, Half), Inner = OffsetPolygon(Shape, -Half);
  P.setPen(Qt::NoPen);
  P.setBrush(Color);
  const qsizetype N = Outer.size();
  for (qsizetype I = 0; I < N; ++I) {
    const qsizetype J = (I + 1) % N;
    const QPointF Piece[4] = {Outer[I], Outer[J], Inner[J], Inner[I]};
    P.drawConvexPolygon(Piece, 4);
  }
}

}  // namespace

void PaintLinearMapScene(const TLinearMapScene& Scene, const QFont& Font, int32_t EdgeWidth, QImage& Image,
                         TLinearMapPaintCache& Cache) {
  // The cached layouts were prepared for one font, so a different font makes them all stale. This
  // check is what lets the font command change the window's font without touching the cache
  // itself.
  if (Cache.Font != Font) {
    Cache.Font = Font;
    Cache.Texts.clear();
  }
  // A QImage with a zero side is a null image that cannot be painted on, so an empty scene still
  // gets one pixel each way. The image is allocated again only when its size or format differs,
  // which keeps the regular redraws from reallocating it.
  const QSize Size(std::max(1, Scene.Width), std::max(1, Scene.Height));
  if (Image.size() != Size || Image.format() != QImage::Format_ARGB32_Premultiplied)
    Image = QImage(Size, QImage::Format_ARGB32_Premultiplied);
  Image.fill(ToQColor(Scene.Background));
  QPainter P(&Image);
  P.setRenderHint(QPainter::Antialiasing, true);
  P.setFont(Font);
  const QFontMetrics M(Font);
  // The order is the stacking order: lines lie at the bottom, then bands, texts, cars and last the
  // post-pit marks. Among the cars a later entry covers an earlier one, so the sequence in
  // Scene.Cars decides who is on top.
  for (const TSceneLine& L : Scene.Lines) PaintLine(P, L);
  for (const TSceneBand& B : Scene.Bands)
    P.fillRect(QRect(QPoint(B.Area.Left, B.Area.Top), QPoint(B.Area.Right, B.Area.Bottom)), ToQColor(B.Color, B.Alpha));
  for (const TSceneText& T : Scene.Texts) PaintText(P, Cache, M, T);
  for (const TSceneCar& C : Scene.Cars) {
    if (C.Polygon.size() < 3) continue;
    // Every shape is convex: filled, with a one-pixel (cosmetic) outline.
    QPolygonF& Shape = Cache.Shape;
    // Resizing the cached polygon instead of making a new one lets its storage be reused from car
    // to car and from picture to picture.
    Shape.resize(static_cast<qsizetype>(C.Polygon.size()));
    for (size_t I = 0; I < C.Polygon.size(); ++I)
      Shape[static_cast<qsizetype>(I)] = QPointF(C.Polygon[I].X, C.Polygon[I].Y);
    P.setPen(QPen(ToQColor(C.Outline, C.OutlineAlpha), 0));
    P.setBrush(ToQColor(C.Fill, C.FillAlpha));
    P.drawConvexPolygon(Shape);
    // Half of the edge width goes to each side of the outline: a width of 2 gives a band from one
    // pixel outside to one pixel inside. A zero or negative width is drawn as 1.
    if (C.Ring) PaintRing(P, C.Polygon, std::max(1, EdgeWidth) / 2.0, ToQColor(C.Outline, C.OutlineAlpha));
    if (!C.Label.empty()) PaintText(P, Cache, M, {C.Label, C.X, C.Y, TSceneAlign::Center, true, C.LabelColor});
  }
  P.setBrush(Qt::NoBrush);
  for (const TScenePostPit& Post : Scene.PostPits) {
    PaintLine(P, Post.Line);
    PaintText(P, Cache, M, Post.Label);
  }
}

// The picture control: shows the last drawn picture pixel for pixel and
// hands its mouse presses to the window.
class TfrmLinearMap::TGapImage : public QWidget {
 public:
  explicit TGapImage(TfrmLinearMap& Owner) : QWidget(&Owner), FOwner(Owner) { setObjectName("imgGapMap"); }
  // Borrowed from the window, which points it at its FBuffer member. Since that is an address and
  // not a copy, a repaint finds the newest picture even after the painter has replaced the image;
  // until the first picture exists the background colour is shown.
  const QImage* Image = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (Image && !Image->isNull())
      P.drawImage(0, 0, *Image);
    else
      P.fillRect(rect(), ToQColor(FOwner.Fields.bgcolor));
  }
  void mousePressEvent(QMouseEvent* E) override {
    const QPoint At = E->position().toPoint();
    FOwner.imgGapMapMouseDown(E->button(), At.x(), At.y());
    QWidget::mousePressEvent(E);
  }

 private:
  TfrmLinearMap& FOwner;
};

// Built on the first call and shared afterwards. The Name strings are keys: Checked, MenuClick and
// kToggled compare against them, so a row renamed here alone loses its command and reads as
// unchecked. An option needs a row here, a line in Options and, if it must act at once, a branch
// in MenuClick.
const std::vector<TMenuRow>& LinearMapMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, bool Visible = true) {
      R.push_back({.Name = Name, .Caption = Caption, .Visible = Visible});
    };
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false, int Group = 0) {
      R.push_back({.Name = Name, .Caption = Caption, .Checkable = true, .RadioGroup = Group, .Checked = On});
    };
    const auto Sep = [&R](const char* Name) { R.push_back({.Name = Name, .Caption = "-"}); };
    Cmd("mnuUndock", "Undock", false);
    Check("mnuHorizontal", "Horizontal", true, 1);
    Check("mnuVertical", "Vertical", false, 1);
    Sep("N1");
    Check("mnuTimeGap", "Time Gap", true, 2);
    R.push_back(
        {.Name = "mnuDistanceGap", .Caption = "Distance Gap", .Checkable = true, .RadioGroup = 2, .Enabled = false});
    Sep("N2");
    R.push_back({.Name = "mnu1Lap",
                 .Caption = "± 1 Lap",
                 .Hint = "Display ±1 Lap instead of ±1/2 Lap",
                 .Checkable = true,
                 .RadioGroup = 3});
    Check("mnuHalfLap", "± 1/2 Lap", true, 3);
    Check("mnuCustomScale", "Custom Scale", false, 3);
    Sep("N4");
    Check("mnuStayOnTop", "Stay On Top", true);
    Check("mnuHideBorders", "Hide Borders");
    R.push_back(
        {.Name = "mnuFast6Colors", .Caption = "Fast 6 Colors", .Checkable = true, .Visible = false, .Enabled = false});
    Check("mnuHighlightSlowCars", "Highlight Slow Cars");
    Check("mnuSlowCarIgnoreClass", "- Ignore Class (Overall)");
    Check("mnuHighlightSlowCarsInSection", "Highlight Slow Cars In Section");
    Check("mnuHighlightTeamCars", "Highlight Team Cars");
    Check("mnuFlashLeaderunderCaution", "Flash Leader under Caution");
    Check("mnuPostPitforMyClass", "Post Pit for My Class");
    Check("mnuPostPitforSelected", "Post Pit for Selected");
    R.push_back(
        {.Name = "mnuShowOverTake", .Caption = "Show OverTake", .Checkable = true, .Visible = false, .Enabled = false});
    Check("mnuPassAround", "Pass Around Eligible");
    R.push_back({.Name = "mnuTireType", .Caption = "Tire Type", .Checkable = true, .Visible = false, .Enabled = false});
    Check("mnuTicks", "Ticks", true);
    Check("mnuLeaderOnTop", "Leader On Top");
    Check("mnuReverseScale", "Reverse Direction");
    Sep("N5");
    Cmd("mnuAddTimeRange", "Add Time Range");
    Cmd("mnuClearCustomRanges", "Clear Custom Ranges");
    Sep("N3");
    Cmd("mnuSectorstoAverageforClosingSpeed", "Sectors to Average for Closing Speed", false);
    Cmd("mnuSetBackgroundColor", "Set Background Color");
    Cmd("mnuSetFont", "Set Font");
    Cmd("mnuSetLineColor", "Set Line Color");
    Cmd("mnuSetLeaderColor", "Set Leader Color");
    Cmd("mnuSetTeamCarColor", "Set Team Car Color");
    Cmd("mnuSetCarTransparency", "Set Car Transparency");
    return R;
  }();
  return Rows;
}

TfrmLinearMap::TfrmLinearMap(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName(kSection);
  setWindowTitle("Linear Map");
  QFont F("Tahoma");
  // The size is set in pixels, and Qt then reports a point size of -1; the font command has a
  // fallback for that case.
  F.setPixelSize(11);
  setFont(F);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Image = new TGapImage(*this);
  Image->Image = &FBuffer;
  imgGapMap = Image;
  Layout->addWidget(imgGapMap);
  ppmMenu.setObjectName("ppmMenu");
  Menu = BuildPopupMenu(ppmMenu, LinearMapMenuRows(), this);
  for (const auto& [Name, A] : Menu.Items()) {
    const std::string N = Name;
    // The triggered signal fires for a user's click but not for setChecked, so code that sets a
    // check mark does not run the command again. The name is captured by value because the loop
    // variable is gone when the click comes.
    QObject::connect(A, &QAction::triggered, this, [this, N] { MenuClick(N); });
  }
  AttachPopupMenu(*imgGapMap, ppmMenu);
  tmrRefreshDisplay.setObjectName("tmrRefreshDisplay");
  tmrRefreshDisplay.setInterval(200);
  QObject::connect(&tmrRefreshDisplay, &QTimer::timeout, this, [this] { RefreshDisplay(); });

  // Its own taskbar entry with "detach" and a second parameter on the
  // command line; a tool window otherwise.
  const QStringList Args = FHooks.Arguments ? FHooks.Arguments() : QCoreApplication::arguments().mid(1);
  FDetached = Args.size() >= 2 && Args[0].contains("detach");
  resize(127, 336);
  if (FDetached) {
    setWindowFlags(Qt::Window);
    MarkAsForm(*this);
  } else {
    MakeToolWindow(*this);
  }
  CopyMapColors();
  Fields.bgcolor = 0;
  Fields.fgcolor = 0x00FFFFFF;
  // Must follow the assignment of bgcolor, which the contrast is computed from. A colour picked in
  // the font dialog later replaces the result.
  SetFontColor();
  // With no sender this only fits the window's shape, position and style to the default check
  // marks. It needs the menu built above, and its redraw does nothing while the window is hidden.
  toggleMenuItem(nullptr);
  tmrRefreshDisplay.start();
}

TfrmLinearMap::~TfrmLinearMap() { tmrRefreshDisplay.stop(); }

// A name without a menu item counts as unchecked.
bool TfrmLinearMap::Checked(const std::string& Name) const {
  const QAction* A = Item(Name);
  return A && A->isChecked();
}

TLinearMapOptions TfrmLinearMap::Options() const {
  TLinearMapOptions O;
  // Horizontal and TimeGap are read from the opposite item of their pair, so they hold as the
  // default unless the other choice is checked.
  O.Horizontal = !Checked("mnuVertical");
  O.TimeGap = !Checked("mnuDistanceGap");
  O.OneLap = Checked("mnu1Lap");
  O.CustomScale = Checked("mnuCustomScale");
  O.ReverseScale = Checked("mnuReverseScale");
  O.LeaderOnTop = Checked("mnuLeaderOnTop");
  O.Ticks = Checked("mnuTicks");
  O.TireType = Checked("mnuTireType");
  O.HighlightSlowCars = Checked("mnuHighlightSlowCars");
  O.SlowCarIgnoreClass = Checked("mnuSlowCarIgnoreClass");
  O.HighlightSlowCarsInSection = Checked("mnuHighlightSlowCarsInSection");
  O.HighlightTeamCars = Checked("mnuHighlightTeamCars");
  O.FlashLeaderUnderCaution = Checked("mnuFlashLeaderunderCaution");
  O.PostPitForMyClass = Checked("mnuPostPitforMyClass");
  O.PostPitForSelected = Checked("mnuPostPitforSelected");
  O.PassAround = Checked("mnuPassAround");
  return O;
}

void TfrmLinearMap::CopyMapColors() {
  const std::optional<TLinearMapMapColors> C = FHooks.PrimaryMapColors ? FHooks.PrimaryMapColors() : std::nullopt;
  // Without the hook or a primary map the present colours stay in force instead of turning into
  // zeros.
  if (!C) return;
  clTop6 = C->Top6;
  clNonTop6 = C->NonTop6;
  clProjP1 = C->ProjP1;
  clBump = C->Bump;
  Fields.clLeader = C->Leader;
  Fields.clSlowCar = C->Slow;
}

void TfrmLinearMap::SetFontColor() {
  Fields.FontColor = ContrastColor(Fields.bgcolor, FromQColor(palette().color(foregroundRole())));
}

void TfrmLinearMap::ApplyWindowStyle() {
  // Frame and stay-on-top hints have a meaning only for a top-level window, so a docked one is
  // left alone. Undock and LoadSettings call this again once the window may float.
  if (!isWindow()) return;
  const bool Frameless = Checked("mnuHideBorders");
  const bool OnTop = Checked("mnuStayOnTop");
  const Qt::WindowFlags Flags = windowFlags();
  // Changing window flags makes Qt hide a shown window, so nothing is touched when both hints
  // already match. That also matters for showEvent, which comes through here on each show of a
  // floating window and must not keep changing flags.
  if (bool(Flags & Qt::FramelessWindowHint) == Frameless && bool(Flags & Qt::WindowStaysOnTopHint) == OnTop) return;
  SetWindowHint(*this, Qt::FramelessWindowHint, Frameless);
  SetWindowHint(*this, Qt::WindowStaysOnTopHint, OnTop);
}

void TfrmLinearMap::toggleMenuItem(QAction* Sender) {
  // A member of a radio group stays checked even if the click hit the item that was already
  // chosen. Sender is null when the constructor or showEvent calls.
  if (Sender && Sender->actionGroup()) Sender->setChecked(true);
  if (isWindow()) {
    const bool Vertical = Checked("mnuVertical");
    // Swaps the sides when the shape does not suit the direction: a 127 x 336 window becomes 336 x
    // 127 in horizontal mode. A square window fits both.
    if ((Vertical && width() > height()) || (!Vertical && height() > width())) resize(height(), width());
    const QRect D = FHooks.Desktop ? FHooks.Desktop() : DesktopRect();
    int L = x(), T = y();
    // Pulls the window back when it sticks out at the bottom or the right, which the swap above
    // can cause. On a desktop 1920 wide starting at 0, a window 336 wide at 1700 would end at 2036
    // and is moved to 1584.
    if (T + height() > D.top() + D.height()) T = D.top() + D.height() - height();
    if (L + width() > D.left() + D.width()) L = D.left() + D.width() - width();
    if (L != x() || T != y()) move(L, T);
  }
  ApplyWindowStyle();
  RefreshDisplay();
}

void TfrmLinearMap::RefreshDisplay() {
  // The timer runs on while the window is hidden; this return makes those ticks cost next to
  // nothing.
  if (!isVisible()) return;
  TLinearMapInput In;
  In.Options = Options();
  In.Fields = Fields;
  if (FHooks.Settings) In.Settings = FHooks.Settings();
  const QFontMetrics M(font());
  // The lambdas hold a reference to the local M, so they must not be called after this method
  // returns. The scene is measured with the same font() that paints it, or texts would not fit the
  // places computed for them.
  In.Metrics.TextWidth = [&M](const std::string& S) { return M.horizontalAdvance(QString::fromStdString(S)); };
  In.Metrics.TextHeight = [&M](const std::string&) { return M.height(); };
  In.Width = imgGapMap->width();
  In.Height = imgGapMap->height();
  // The clock value is in days, with the fraction as the time of day: milliseconds since 1970
  // become days, 25569 is the day number of 1970-01-01 counted from 1899-12-30, and the zone
  // offset makes it local time. Noon UTC on 1970-01-02 gives 25570.5, plus 1/24 in a zone one hour
  // ahead.
  In.Now = FHooks.Clock ? FHooks.Clock()
                        : QDateTime::currentDateTime().toMSecsSinceEpoch() / 86400000.0 + 25569.0 +
                              QDateTime::currentDateTime().offsetFromUtc() / 86400.0;
  {
    // Held for the build alone, so that painting and the window title do not keep other users of
    // the feed waiting.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FScene = BuildLinearMapScene(In, HitZones);
  }
  // Painted without the lock, from the scene's own copy.
  if (!FScene.Drawn) return;
  // Reached only for a drawn scene; otherwise the title and the last picture stay as they are.
  setWindowTitle(QString::fromStdString(FScene.Caption));
  PaintLinearMapScene(FScene, font(), Fields.EdgeWidth, FBuffer, FPaint);
  imgGapMap->update();
}

void TfrmLinearMap::imgGapMapMouseDown(Qt::MouseButton Button, int X, int Y) {
  if (Button != Qt::LeftButton) return;
  // The zones are searched with the picture's present size and direction. A negative result means
  // that no car was hit, and the click is ignored.
  const int32_t Hit = FindHitZone(HitZones, X, Y, imgGapMap->width(), imgGapMap->height(), !Checked("mnuVertical"));
  if (Hit < 0 || !FHooks.Prompts) return;
  // The zone names its own car (also while a replay shows other lists).
  const std::string& Nr = HitZones[static_cast<size_t>(Hit)].Nr;
  FHooks.Prompts->ShowMessage(Nr.empty() ? "Error" : "Hit Car " + Nr);
}

void TfrmLinearMap::setCustomScale() {
  // Clicking the item while it is checked must not switch the scale off, since the click also
  // serves to enter a new value. An answer that is not a number keeps the old interval.
  if (QAction* A = Item("mnuCustomScale")) A->setChecked(true);
  if (FHooks.Prompts) {
    const std::string Answer =
        FHooks.Prompts->InputBox("Set Custom Scale", "± Time Interval to display", FormatFixed(Fields.customscale, 0));
    double V = 0;
    if (TryStrToFloat(Answer, V, LocaleDecimalSeparator())) Fields.customscale = V;
  }
  RefreshDisplay();
}

void TfrmLinearMap::AddTimeRange() {
  if (!FHooks.Prompts) return;
  int32_t Factor = 1, Decimals = 0;
  {
    // The two session values are copied and the lock released before the first question, so the
    // feed is not held up while the user types.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Factor = std::max(1, LiveSession.TimeFactor);
    Decimals = LiveSession.Decimals;
  }
  // A new band starts at zero; each time is asked in seconds.
  const std::string Zero = FormatSeconds(0, true, Decimals);
  // The parsed time is scaled to the session's time unit: with a factor of 10, a parsed 1500 is
  // stored as 15000. The factor was raised to at least 1 above, so a session without one does not
  // turn each time into 0.
  const int32_t Start =
      TimeTextToMs(FHooks.Prompts->InputBox("Start Time", "Enter Start of Time Range to display", Zero)) * Factor;
  const int32_t End =
      TimeTextToMs(FHooks.Prompts->InputBox("End Time", "Enter End of Time Range to display", Zero)) * Factor;
  const std::string Description = FHooks.Prompts->InputBox("Description", "Enter description of time range.", "");
  uint32_t Color = 0;
  // Cancelling the colour choice does not cancel the range; it is added with colour 0.
  if (!FHooks.Prompts->ColorDialog(Color)) Color = 0;
  Fields.CustomTimeRanges.push_back(MakeTimeRange(Start, End, Description, Color));
  RefreshDisplay();
}

void TfrmLinearMap::mnuPassAroundClick() {
  // The questions come up only when the option has just been switched on; switching it off merely
  // redraws.
  if (Checked("mnuPassAround") && FHooks.Prompts) {
    uint32_t Color = 0;
    {
      // PassAroundColor is shared under the feed lock. It is copied out, the dialog works on the
      // copy without the lock, and the choice is written back under the lock again, so a cancelled
      // dialog changes nothing.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Color = PassAroundColor;
    }
    if (FHooks.Prompts->ColorDialog(Color)) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      PassAroundColor = Color;
    }
    int32_t V = 0;
    if (TryStrToInt(FHooks.Prompts->InputBox("Set Outline Width", "Enter thickness of outline to highlight",
                                             std::to_string(Fields.EdgeWidth)),
                    V))
      Fields.EdgeWidth = V;
  }
  RefreshDisplay();
}

void TfrmLinearMap::mnuSetCarTransparencyClick() {
  if (!FHooks.Prompts) return;
  int32_t V = 0;
  // The user sees and enters a percentage while Fields.CarAlpha holds the converted alpha value.
  // Text that is not a whole number leaves it unchanged.
  if (TryStrToInt(FHooks.Prompts->InputBox("Set Car Transparency", "Enter 100% Opaque 25-100",
                                           std::to_string(PercentFromCarAlpha(Fields.CarAlpha))),
                  V))
    Fields.CarAlpha = CarAlphaFromPercent(V);
  RefreshDisplay();
}

void TfrmLinearMap::setSectorstoAverageforClosingSpeed() {
  // Asked, not kept: nothing reads a closing speed yet.
  if (FHooks.Prompts)
    (void)FHooks.Prompts->InputBox("Sectors/Laps to average for closing speed",
                                   "Enter number of sectors or laps (nL) to use.", "");
}

void TfrmLinearMap::AskColor(TColor& Color) {
  // The dialog edits a copy, so cancelling keeps the caller's colour.
  uint32_t C = Color;
  if (FHooks.Prompts && FHooks.Prompts->ColorDialog(C)) Color = C;
  RefreshDisplay();
}

// Dispatches by item name. Checkable items without a branch, such as mnuLeaderOnTop or
// mnuReverseScale, need none: Options reads their check marks at the next timer tick, within about
// 200 ms.
void TfrmLinearMap::MenuClick(const std::string& Name) {
  // A command may sit in a dialog for a long time; a second command arriving meanwhile is dropped
  // instead of being nested in the first.
  if (FMenuBusy) return;
  FMenuBusy = true;
  try {
    const bool Toggled =
        std::any_of(std::begin(kToggled), std::end(kToggled), [&](const char* N) { return Name == N; });
    if (Toggled) {
      toggleMenuItem(Item(Name));
    } else if (Name == "mnuUndock") {
      Undock();
    } else if (Name == "mnuCustomScale") {
      setCustomScale();
    } else if (Name == "mnuPassAround") {
      mnuPassAroundClick();
    } else if (Name == "mnuTireType" || Name == "mnuTicks") {
      RefreshDisplay();
    } else if (Name == "mnuAddTimeRange") {
      AddTimeRange();
    } else if (Name == "mnuClearCustomRanges") {
      ClearCustomRanges();
      RefreshDisplay();
    } else if (Name == "mnuSectorstoAverageforClosingSpeed") {
      setSectorstoAverageforClosingSpeed();
    } else if (Name == "mnuSetBackgroundColor") {
      AskColor(Fields.bgcolor);
    } else if (Name == "mnuSetLineColor") {
      AskColor(Fields.fgcolor);
    } else if (Name == "mnuSetLeaderColor") {
      AskColor(Fields.clLeader);
    } else if (Name == "mnuSetTeamCarColor") {
      // This colour belongs to the program's settings and not to Fields, so it is edited as a
      // local copy and handed back through the hook only if it changed.
      TColor C = FHooks.Settings ? FHooks.Settings().TeamCarColor : TLinearMapSettings{}.TeamCarColor;
      const TColor Before = C;
      AskColor(C);
      if (C != Before && FHooks.SetTeamCarColor) FHooks.SetTeamCarColor(C);
      // The redraw inside AskColor still used the old setting; this one comes after the hook has
      // been given the new colour.
      RefreshDisplay();
    } else if (Name == "mnuSetFont") {
      TFontChoice F;
      F.Name = font().family().toStdString();
      // A font sized in pixels, like the one set at construction, has no point size, so the dialog
      // starts at 8.
      F.Size = font().pointSize() > 0 ? font().pointSize() : 8;
      F.Color = Fields.FontColor;
      if (FHooks.Prompts && FHooks.Prompts->FontDialog(F)) {
        QFont Font(QString::fromStdString(F.Name), F.Size);
        // Bit 1 of the style stands for bold and bit 2 for italic, so a style of 3 sets both.
        Font.setBold(F.Style & 1);
        Font.setItalic(F.Style & 2);
        setFont(Font);
        Fields.FontColor = F.Color;
      }
      RefreshDisplay();
    } else if (Name == "mnuSetCarTransparency") {
      mnuSetCarTransparencyClick();
    }
  } catch (const std::exception&) {
  }
  // Also reached after a caught exception, so a failed command does not leave the menu blocked.
  FMenuBusy = false;
}

void TfrmLinearMap::Undock() {
  if (isWindow()) return;
  // Remembered first because giving a widget a new parent hides it in Qt. Only a window that was
  // on display is shown again at the end.
  const bool Shown = isVisible();
  UndockWindow(*this);
  // Returns to the last floating geometry. WindowPosition is invalid until the window has floated
  // once, and then the geometry is left as UndockWindow made it.
  if (WindowPosition.isValid()) setGeometry(WindowPosition);
  ApplyWindowStyle();
  if (Shown && !isVisible()) show();
}

void TfrmLinearMap::LoadSettings(IniFile& Ini) {
  const std::string S = kSection;
  // Colours pass through the ini file as signed numbers. One with the top bit set, such as
  // 0x80000005, is stored as -2147483643 and gets its bits back here. A missing key keeps the
  // present colour.
  Fields.bgcolor = static_cast<TColor>(Ini.ReadInteger(S, "BGColor", static_cast<int32_t>(Fields.bgcolor)));
  Fields.fgcolor = static_cast<TColor>(Ini.ReadInteger(S, "FGColor", static_cast<int32_t>(Fields.fgcolor)));
  Fields.EdgeWidth = Ini.ReadInteger(S, "EdgeWidth", 2);
  Fields.CarAlpha = Ini.ReadInteger(S, "CarAlpha", 200);
  Fields.SlowThreshold = Ini.ReadFloat(S, "SlowThreshold", 1.5);
  Fields.clLeader = static_cast<TColor>(Ini.ReadInteger(S, "LeaderColor", static_cast<int32_t>(Fields.clLeader)));
  LoadFormState(*this, Ini);
  // The restored floating geometry is noted before any docking below changes it, so that a later
  // Undock has a place to return to.
  if (isWindow()) {
    WindowPosition = geometry();
    if (FHooks.SetRightSideWidth) FHooks.SetRightSideWidth(0);
  }
  if (Ini.ReadBool(S, "Docked", false)) {
    const std::string Site = Ini.ReadString(S, "DockSite", "");
    // Taken before docking, which may resize the window, because the right side panel is to open
    // at the width the window had.
    const int Width = width();
    TDockSite* D = FHooks.Site ? FHooks.Site(Site) : nullptr;
    if (D && DockWindow(*this, *D)) {
      if (Site == "pnlRightSide" && FHooks.SetRightSideWidth) FHooks.SetRightSideWidth(Width);
      show();
    }
  } else if (!isWindow()) {
    // Runs when the window is docked now but the file says it is not. If the file names a dock
    // site that cannot be found or refuses the window, neither branch moves it.
    Undock();
    setVisible(Ini.ReadBool(S, "Visible", false));
  }
  ApplyWindowStyle();
  RefreshDisplay();
}

void TfrmLinearMap::SaveSettings(IniFile& Ini) {
  const std::string S = kSection;
  // The keys written below must match those read in LoadSettings. The values go into the ini
  // object; the overload without a parameter then writes the file.
  WriteFormState(*this, Ini, true);
  Ini.WriteInteger(S, "BGColor", static_cast<int32_t>(Fields.bgcolor));
  Ini.WriteInteger(S, "FGColor", static_cast<int32_t>(Fields.fgcolor));
  Ini.WriteInteger(S, "EdgeWidth", Fields.EdgeWidth);
  Ini.WriteInteger(S, "CarAlpha", Fields.CarAlpha);
  Ini.WriteInteger(S, "LeaderColor", static_cast<int32_t>(Fields.clLeader));
  Ini.WriteFloat(S, "SlowThreshold", Fields.SlowThreshold);
}

void TfrmLinearMap::LoadSettings() {
  if (!FHooks.SettingsFile) return;
  IniFile Ini(FHooks.SettingsFile());
  LoadSettings(Ini);
}

void TfrmLinearMap::SaveSettings() {
  if (!FHooks.SettingsFile) return;
  IniFile Ini(FHooks.SettingsFile());
  SaveSettings(Ini);
  std::string Error;
  // A save that fails is reported to the user, with a general text naming the file if no reason
  // was given.
  if (!Ini.UpdateFile(&Error) && FHooks.Prompts)
    FHooks.Prompts->ShowMessage(Error.empty() ? "Cannot write " + Ini.FileName() : Error, TMessageKind::Error);
}

void TfrmLinearMap::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  const bool Locked = FHooks.DockingLocked && FHooks.DockingLocked();
  // Windows dropped on it gather in the dock host only while it floats.
  setProperty("NoDockDrop", !isWindow() || Locked);
  if (QAction* A = Item("mnuUndock")) A->setVisible(!isWindow());
  if (!isWindow()) {
    // A docked window can get a show event while the page or panel around it is still hidden.
    // Colours and picture then wait, as nobody could see them.
    for (const QWidget* P = parentWidget(); P; P = P->parentWidget())
      if (!P->isVisible()) return;
  } else {
    // The shape, desktop position and window hints are brought in line again each time the
    // floating window appears.
    toggleMenuItem(nullptr);
  }
  CopyMapColors();
  RefreshDisplay();
}

void TfrmLinearMap::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (isWindow()) {
    // Recorded only while floating, so the size given by a dock site does not overwrite the place
    // Undock returns to. A floating window does not need the right side panel, so a panel that is
    // open is closed with width 0.
    WindowPosition = geometry();
    if (FHooks.RightSideWidth && FHooks.SetRightSideWidth && FHooks.RightSideWidth() > 0) FHooks.SetRightSideWidth(0);
  }
  RefreshDisplay();
}

void TfrmLinearMap::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // Docking and undocking change the parent, so this keeps the Undock item, offered only while
  // docked, and the drop property right without the docking code knowing this window.
  if (Event->type() != QEvent::ParentChange) return;
  if (QAction* A = Item("mnuUndock")) A->setVisible(!isWindow());
  setProperty("NoDockDrop", !isWindow() || (FHooks.DockingLocked && FHooks.DockingLocked()));
  if (isWindow() && FHooks.RightSideWidth && FHooks.SetRightSideWidth && FHooks.RightSideWidth() > 0)
    FHooks.SetRightSideWidth(0);
}
