/*
 * Draws a key to the map's markers and bands as one picture in a label. A one-second timer drives
 * UpdateDisplay, which reads the primary map's settings and the live model into a TLegendInput,
 * has PlanLegend turn it into positions and colours, and paints that plan into a fresh image. The
 * window's placement is loaded in the constructor through FormCreate and saved in the destructor
 * through FormDestroy. The renderer lives between those two calls, and drawing does nothing
 * without it.
 */
#include "windows/maps/window/LegendWindow.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <mutex>

#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormState.h"
#include "windows/maps/TrackMapRenderer.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "windows/maps/window/MapWindowParts.h"


TfrmLegend::TfrmLegend(THooks Hooks, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint), FHooks(std::move(Hooks)) {
  setObjectName("frmLegend");
  setWindowTitle("Legend");
  resize(635, 337);
  QFont Font("Tahoma");
  Font.setPixelSize(11);
  setFont(Font);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  imgLegend = new QLabel(this);
  imgLegend->setObjectName("imgLegend");
  imgLegend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // An explicit minimum replaces the label's own size hint, which follows its pixmap; without it
  // the window could not be made smaller than the last picture.
  imgLegend->setMinimumSize(1, 1);
  imgLegend->setScaledContents(false);
  imgLegend->installEventFilter(this);
  Layout->addWidget(imgLegend);
  Timer.setInterval(1000);
  QObject::connect(&Timer, &QTimer::timeout, this, [this] { UpdateDisplay(); });
  FormCreate();
  Timer.start();
}

// The save in FormDestroy needs the window still whole, so it runs here, before the QWidget base
// is torn down.
TfrmLegend::~TfrmLegend() {
  Timer.stop();
  FormDestroy();
}

// The first existing file wins: the settings base's, then the executable's. When neither exists
// the base path is still returned, and it is empty only if the SettingsBase hook is not set.
std::string TfrmLegend::SettingsFile() const {
  const std::string Base = FHooks.SettingsBase ? FHooks.SettingsBase() + ".ini" : std::string();
  if (!Base.empty() && QFileInfo(QString::fromStdString(Base)).isFile()) return Base;
  const std::string Own = FHooks.ExecutableSettings ? FHooks.ExecutableSettings() : std::string();
  if (!Own.empty() && QFileInfo(QString::fromStdString(Own)).isFile()) return Own;
  return Base;
}

void TfrmLegend::FormCreate() {
  const std::string File = SettingsFile();
  if (!File.empty()) {
    IniFile Ini(File);
    LoadFormState(*this, Ini);
  }
  FView = TMapViewState{};
  PolygonRenderer = std::make_unique<TTrackMapRenderer>(FView);
  PolygonRenderer->Look.CarAlpha = 255;
  // The callback holds a bare this; the window owns the renderer and drops it in FormDestroy, so
  // the pointer stays valid.
  PolygonRenderer->SetCaption = [this](const std::string& Text) { setWindowTitle(QString::fromStdString(Text)); };
}

void TfrmLegend::FormDestroy() {
  // Written by its full path: the current folder is never changed.
  if (FHooks.SettingsBase && !FHooks.SettingsBase().empty()) {
    // This runs from the destructor, where an escaping exception would end the program.
    try {
      IniFile Ini(FHooks.SettingsBase() + ".ini");
      // A settings file that is there but cannot be read is never replaced
      // by one holding the legend alone.
      if (Ini.LoadError().empty()) SaveLayoutFile(*this, Ini);
    } catch (const std::exception&) {
      // A settings file that cannot be written loses only the legend's place.
    }
  }
  PolygonRenderer.reset();
}

// Only Bitmap is replaced here; the label keeps its old pixmap until the next UpdateDisplay that
// draws.
void TfrmLegend::FormResize() {
  if (!imgLegend) return;
  const QColor Colour = palette().color(QPalette::Window);
  // At least 1 by 1, because a QImage with a zero side is null and cannot be painted on.
  Bitmap = QImage(imgLegend->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  Bitmap.fill(Colour);
}

void TfrmLegend::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FormResize();
}

bool TfrmLegend::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == imgLegend && Event->type() == QEvent::MouseButtonDblClick) {
    imgLegendDblClick();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TfrmLegend::imgLegendDblClick() {
  // Qt sizes are the client area's: the frame goes or comes around it.
  const QSize Client = size();
  // Read before the flag changes, since changing window flags hides the window; a legend that was
  // hidden stays hidden.
  const bool WasVisible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, !(windowFlags() & Qt::FramelessWindowHint));
  resize(Client);
  if (WasVisible) show();
}

void TfrmLegend::UpdateDisplay() {
  TfrmCarTracker* Map = FHooks.PrimaryMap ? FHooks.PrimaryMap() : nullptr;
  if (!Map || !isVisible() || !PolygonRenderer) return;
  const TMapWindowSettings& S = Map->Settings;
  // The background in the map's colour.
  QPalette P = palette();
  P.setColor(QPalette::Window, ToQColor(S.BGColor));
  setPalette(P);
  setAutoFillBackground(true);
  // Painting goes to a separate image, so leaving early below keeps the previous picture on show.
  QImage Next(imgLegend->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  Next.fill(ToQColor(S.BGColor));
  // The legend's text in the map's car font.
  const QFont Font = S.CarFont ? QtFont(*S.CarFont) : font();
  const QFontMetrics Metrics(Font);
  // The legend's plan from the running order and the map's options, then its markers and bands.
  TLegendInput In;
  {
    // The lock covers only the reading of the model into In; planning and painting run after the
    // block has released it.
    auto Lock = TryModel();
    if (!Lock.owns_lock()) return;  // the next tick draws
    In.Race = ViewSession.RunType == "R";
    LegendNumbers(PositionOrder, LiveCompetitors, In);
  }
  In.HighlightLeaderInPQ = Map->Checked("mnuHighlightLeaderinPQ");
  In.HidePitCars = Map->Checked(mnu::HidePitCars);
  In.TrackFlag = Map->Checked(mnu::TrackFlag);
  In.BGColor = S.BGColor;
  In.LeaderColor = S.LeaderColor;
  In.SlowColor = S.SlowColor;
  In.LabelColor = S.LabelColor;
  In.TrackColor = S.TrackColor;
  In.TrackWidth = S.TrackWidth;
  In.DefaultCarColor = MapShared.DefaultCarColor;
  In.PitColor = MapShared.PitColor;
  In.FontColor = S.CarFont ? S.CarFont->Color : 0xFFFFFF;
  In.TextHeight = Metrics.height();
  In.YellowFlagHeight = Metrics.height();
  In.ClientHeight = imgLegend->height();
  // Metrics is captured by reference, so In must not outlive this call.
  In.TextWidth = [&Metrics](const std::string& T) { return Metrics.horizontalAdvance(QString::fromStdString(T)); };
  LastPlan = PlanLegend(In);
  const int32_t u = LastPlan.Unit;
  // Y is the top of the text, while drawText wants the baseline: with Y 40 and an ascent of 10 the
  // baseline is 50.
  auto Text = [&](QPainter& Painter, int32_t X, int32_t Y, const std::string& T, TColor Colour) {
    Painter.setPen(ToQColor(Colour));
    Painter.drawText(X, Y + Metrics.ascent(), QString::fromStdString(T));
  };
  for (const TLegendMarker& M : LastPlan.Markers) {
    // A marker that fails to draw still gets its caption and number, and the loop goes on to the
    // next.
    try {
      switch (M.Shape) {
        case TLegendShape::Diamond:
          PolygonRenderer->DrawDiamondMarker(Next, M.X, M.Y, u, u, M.Outline, M.Fill, false, false, false);
          break;
        case TLegendShape::Round:
          PolygonRenderer->DrawRoundMarker(Next, M.X, M.Y, u, u, M.Outline, 255, M.Fill, 255, false, false, false);
          break;
        case TLegendShape::Square:
          PolygonRenderer->DrawSquareMarker(Next, M.X, M.Y, u, u, M.Outline, M.Fill, false, false, false);
          break;
      }
    } catch (const std::exception&) {
      setWindowTitle("error");
    }
    // Opened only after the renderer has finished with Next and closed at the end of each pass, as
    // an image takes one active painter at a time.
    QPainter Painter(&Next);
    Painter.setFont(Font);
    Text(Painter, M.CaptionX, M.CaptionY, M.Caption, M.CaptionColor);
    const QString Number = QString::fromStdString(M.Number);
    // Centres the number on the marker: at X 100 and Y 50, a number 14 wide and 13 high starts at
    // 93, 44.
    Text(Painter, M.X - Metrics.horizontalAdvance(Number) / 2, M.Y - Metrics.height() / 2, M.Number, M.Outline);
  }
  for (const TLegendBand& B : LastPlan.Bands) {
    try {
      QPainter Painter(&Next);
      Painter.setRenderHint(QPainter::Antialiasing);
      Painter.setPen(QPen(ToQColor(B.Outline), 1));
      Painter.setBrush(ToQColor(B.Fill));
      Painter.drawRect(B.Left, B.Top, B.Width, B.Height);
      // Cuts the gap out of the band just drawn, so it must follow drawRect. The 2 pixels extra
      // above and below take the outline too: Top 100 and Height 6 clear from 98 to 108.
      Painter.fillRect(B.GapLeft, B.Top - 2, B.GapWidth, B.Height + 4, ToQColor(S.BGColor));
      Painter.setFont(Font);
      Text(Painter, B.CaptionX, B.CaptionY, B.Caption, B.CaptionColor);
    } catch (const std::exception&) {
      setWindowTitle("error");
    }
  }
  // The new legend replaces the shown one.
  Bitmap = std::move(Next);
  // Taken from Bitmap because Next has been moved from.
  imgLegend->setPixmap(QPixmap::fromImage(Bitmap, Qt::NoFormatConversion));
}
