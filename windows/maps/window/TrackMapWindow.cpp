/*
 * Builds the map window with its popup menu and ticker labels, loads and saves its settings, and
 * redraws the map on a timer. A tick enters refreshmap, which takes the model lock without
 * waiting, lets the renderer draw the track and then the cars into one bitmap, and shows that
 * bitmap after letting the lock go. Settings and menu checks reach the renderer through
 * ApplyOptions, while View().RedrawTrack asks for a new track layer. SetMapName has to run before
 * LoadWindowSettings, because the name picks both the view and the settings section.
 */
#include "windows/maps/window/TrackMapWindow.h"
#include "windows/maps/window/MapWindowParts.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>
#include <optional>

#include "engine/input/PeriodicTimer.h"
#include "common/Colors.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/Settings.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dock.h"
#include "platform/ui/MenuChecks.h"
#include "windows/maps/core/MapRefresh.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/PositionEstimate.h"
#include "windows/maps/core/ViewTransform.h"

// One instance for the whole program: a pit colour, default car colour or map file name changed
// through one map window is seen by the others.
TMapSharedSettings MapShared;

namespace {

// Colours through the palette: style sheets cost a style pass per label.
void ColourLabel(QLabel& Label, TColor Background, TColor Text) {
  // Starts from the label's present palette, so the roles not set here keep their colours.
  QPalette P = Label.palette();
  P.setColor(QPalette::Window, ToQColor(Background));
  P.setColor(QPalette::WindowText, ToQColor(Text));
  Label.setPalette(P);
  // Without this a label leaves its background unpainted and the map would show through the text.
  Label.setAutoFillBackground(true);
}

void StyleTicker(QLabel& Ticker, TColor Background, TColor Text, const QFont& Font) {
  ColourLabel(Ticker, Background, Text);
  Ticker.setFont(Font);
  // The height follows the font with 4 pixels to spare, so a font 16 pixels high gives a ticker of
  // 20. It is set again whenever the font changes.
  Ticker.setFixedHeight(QFontMetrics(Font).height() + 4);
}

// The image that forwards its mouse and keys to the map window.
class TMapImage : public QLabel {
 public:
  explicit TMapImage(QWidget* Parent) : QLabel(Parent) {
    setObjectName("imgWTrack");
    // A label holding a pixmap reports the pixmap's size as its minimum. Without this explicit
    // minimum the layout could not make the window smaller than the last frame shown.
    setMinimumSize(1, 1);
    // Lets the image take the focus by click or Tab, which it needs for key presses to reach the
    // event filter.
    setFocusPolicy(Qt::StrongFocus);
    // Moves arrive just while a button is held, so merely passing over the map costs no work.
    setMouseTracking(false);
  }
};

}  // namespace

// Built at the first call; the returned reference stays valid afterwards. The names have to match
// those BindLabelAndOptionCommands looks up, as an unmatched one is skipped without a message.
const std::vector<TMenuRow>& TrackMapCustomLabelRows() {
  static const std::vector<TMenuRow> Rows = {
      MapCommandRow("", "mnuEditLabel", "Edit"), MapCommandRow("", "mnuLabelFont", "Font"),
      MapCommandRow("", "mnuDeleteLabel", "Delete"), MapCommandRow("", "mnuGPSLocation", "GPS Location")};
  return Rows;
}

// Each row names its parent first, an empty name meaning the top level. The item names are also
// what Checked, the settings and the setup port look up, so renaming one here cuts those off
// quietly.
const std::vector<TMenuRow>& TrackMapMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    R.push_back(MapSubRow("mnuDisplayType", "Display Type"));
    R.push_back(MapCheckRow("mnuDisplayType", "mnuDisplayTypeDefault", "Default", true, 1));
    R.push_back(MapCheckRow("mnuDisplayType", "mnuDisplayTypeVsBestLap", "Vs. Best Lap", false, 1));
    R.push_back(MapCheckRow("mnuDisplayType", "mnuDisplayTypeVsBestSplits", "Vs. Best Splits", false, 1));
    R.push_back(MapCheckRow("mnuDisplayType", "mnuDisplayTypeVsBestRollingLap", "Vs. Best Rolling Lap", false, 1));
    R.push_back(MapCheckRow("mnuDisplayType", "mnuCompare2Laps", "Compare 2 Laps", false, 1));
    R.push_back(MapCheckRow("mnuDisplayType", "mnuDisplayTypeTelemetry", "Telemetry", false, 1));
    // Starts hidden and is shown by UpdateMenuItems while Vs. Best Splits is checked. The hidden
    // Hide %, Show Speed and Compare 2 cars rows appear when the display type is not Default.
    R.push_back(MapHiddenRow(MapCheckRow("mnuDisplayType", "mnuVsP1", "vs P1")));
    R.push_back(MapHiddenRow(MapCheckRow("mnuDisplayType", "mnuHidePercent", "Hide %")));
    R.push_back(MapHiddenRow(MapCheckRow("mnuDisplayType", "mnuShowSpeed", "Show Speed")));
    R.push_back(MapCheckRow("mnuDisplayType", "mnuShowOverTake", "Show OverTake"));
    R.push_back(MapHiddenRow(MapCheckRow("mnuDisplayType", "mnuCompare2Cars", "Compare 2 cars")));
    // On or off beside the display type, which chooses its comparison.
    R.push_back(MapCheckRow("", "mnuDisplayTypeSummary", "Summary Format"));
    R.push_back(MapSubRow("mnuCars", "Cars"));
    R.push_back(MapCheckRow("mnuCars", "mnuHideAllCars", "Hide All Cars"));
    R.push_back(MapCheckRow("mnuCars", "mnuHidePitCars", "Hide Pit Cars"));
    R.push_back(MapCheckRow("mnuCars", "mnuHideInactive", "Hide Inactive"));
    R.push_back(MapCheckRow("mnuCars", "mnuPitEntryOrder", "Pit Entry Order"));
    R.push_back(MapCheckRow("mnuCars", "mnuSideBySide", "Side By Side"));
    R.push_back(MapCheckRow("mnuCars", "mnuSpacing", "Spacing"));
    R.push_back(MapCheckRow("mnuCars", "mnuFreeFlow", "Free Flow"));
    R.push_back(MapCheckRow("mnuCars", "mnuUseClassColor", "Use Class Color"));
    R.push_back(MapCheckRow("mnuCars", "mnuShowPaceCars", "Show Pace Cars"));
    R.push_back(MapCheckRow("mnuCars", "mnuDisplayPostPitCar", "Display Post Pit Car"));
    R.push_back(MapCheckRow("mnuCars", "mnuHighlightTeamCars", "Highlight Follow Cars"));
    R.push_back(MapCheckRow("mnuCars", "mnuDisplayWhenTrackCold", "Display When Track COLD"));
    R.push_back(MapCheckRow("mnuCars", "mnuBlueFlagEligible", "Blue Flag Eligible"));
    R.push_back(MapCheckRow("mnuCars", "mnuTireType", "Tire Type"));
    R.push_back(MapCheckRow("mnuCars", "mnuQualifyingColors", "Qualifying Colors"));
    R.push_back(MapCheckRow("mnuCars", "mnuFlashTeamCar", "Flash Team Car"));
    R.push_back(MapCheckRow("mnuCars", "mnuFlashLeaderUnderCaution", "Flash Leader Under Caution"));
    R.push_back(MapCheckRow("mnuCars", "mnuHighlightSlowCars", "Highlight Slow Cars"));
    R.push_back(MapCheckRow("mnuCars", "mnuHighlightSlowCarsinSection", "Highlight Slow Cars in Section"));
    R.push_back(MapCheckRow("mnuCars", "mnuHighlightYellowPitStop", "Highlight Yellow Pit Stop"));
    R.push_back(MapCheckRow("mnuCars", "mnuLeaderOnTrack", "Leader On Track"));
    R.push_back(MapSubRow("mnuGPSMenu", "GPS"));
    R.push_back(MapCheckRow("mnuGPSMenu", "mnuGPS", "Draw GPS Cars"));
    R.push_back(MapCheckRow("mnuGPSMenu", "mnuGPSAllCars", "GPS All Cars"));
    R.push_back(MapCheckRow("mnuGPSMenu", "mnuGPSInPit", "GPS In Pit"));
    R.push_back(MapCommandRow("mnuGPSMenu", "mnuGPSCarSize", "GPS Car Size"));
    R.push_back(MapCommandRow("mnuGPSMenu", "mnuGPSSpeedThreshold", "GPS Speed Threshold"));
    R.push_back(MapSubRow("mnuLabels", "Labels"));
    R.push_back(MapCheckRow("mnuLabels", "mnuSectionLabels", "Sections"));
    R.push_back(MapCheckRow("mnuLabels", "mnuTimeLineLabels", "Time Lines"));
    R.push_back(MapCheckRow("mnuLabels", "mnuTrackTemperatures", "Track Temperatures"));
    R.push_back(MapCheckRow("mnuLabels", "mnuHideSpeedTraps", "Hide Speed Traps"));
    R.push_back(MapCheckRow("mnuLabels", "mnuStandardSections", "Standard", true));
    R.push_back(MapCheckRow("mnuLabels", "mnuIntermediateSections", "Intermediate"));
    R.push_back(MapCheckRow("mnuLabels", "mnuCustomSections", "Custom"));
    R.push_back(MapCommandRow("mnuLabels", "mnuTrackTemperatureFont", "Track Temperature Font"));
    R.push_back(MapSubRow("mnuTrack", "Track"));
    R.push_back(MapCheckRow("mnuTrack", "mnuTrackFlag", "Track Color=Flag"));
    R.push_back(MapCheckRow("mnuTrack", "mnuTrackDataPoints", "Track Data Points"));
    R.push_back(MapCheckRow("mnuTrack", "mnuAutoResize", "Auto resize", true));
    R.push_back(MapSubRow("mnuTrackStatus", "Track Status"));
    R.push_back(MapCheckRow("mnuTrackStatus", "mnuEnableTrackStatusFlag", "Enable", true));
    R.push_back(MapCheckRow("mnuTrackStatus", "mnuCenterTrackStatusFlag", "Center"));
    R.push_back(MapSubRow("mnuTelemetry", "Telemetry Options"));
    R.push_back(MapCheckRow("mnuTelemetry", "mnuTelemetryLapDistance", "Telemetry Lap Distance"));
    R.push_back(MapCheckRow("mnuTelemetry", "mnuTelemetryCarSpeed", "Telemetry Car Speed"));
    // This row and the hidden ones after it are made visible by UpdateMenuItems while the
    // Telemetry display type is checked.
    R.push_back(MapHiddenRow(MapCommandRow("mnuTelemetry", "mnuTelemetryDivider", "-")));
    R.push_back(MapHiddenRow(MapDisabledRow(MapCommandRow("mnuTelemetry", "mnuTelemetryCar", "Telemetry Car"))));
    R.push_back(MapHiddenRow(MapCheckRow("mnuTelemetry", "mnuTelemetryGear", "Gear")));
    R.push_back(MapHiddenRow(MapCheckRow("mnuTelemetry", "mnuTelemetrySpeed", "Speed")));
    R.push_back(MapHiddenRow(MapCheckRow("mnuTelemetry", "mnuTelemetryBrake", "Brake")));
    R.push_back(MapHiddenRow(MapCheckRow("mnuTelemetry", "mnuTelemetryThrottle", "Throttle")));
    R.push_back(MapCheckRow("", "mnuStayOnTop", "StayOnTop", true));
    R.push_back(MapCheckRow("", "mnuHideBorders", "Hide Borders"));
    R.push_back(MapCommandRow("", "mnuRefreshInterval", "Refresh (100 ms)"));
    // Several rows below hang under mnuSetCars, mnuSetTrack, mnuSetTrackLabels and mnuBackground,
    // which this function does not declare itself.
    for (const TMenuRow& Row : TrackMapCommandRows()) R.push_back(Row);
    // Labels, looks and the printed page.
    R.push_back(MapCommandRow("", "mnuTransparency", "Transparency"));
    R.push_back(MapCommandRow("mnuSetCars", "mnuCarTransparency", "Transparency"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuCautionColor", "Caution Color"));
    R.push_back(MapCommandRow("mnuSetTrackLabels", "mnuAddCustom", "Add Custom"));
    R.push_back(MapCommandRow("mnuSetTrackLabels", "mnuLoadLabels", "Load Labels"));
    R.push_back(MapCommandRow("mnuBackground", "mnuBackgroundImage", "Image"));
    R.push_back(MapCommandRow("mnuBackground", "mnuClearBackgroundImage", "Clear Image"));
    R.push_back(MapCommandRow("mnuTrackStatus", "mnuFlagTransparency", "Tranparency"));
    R.push_back(MapSubRow("mnuDeltaColors", "Delta Colors"));
    R.push_back(MapCommandRow("mnuDeltaColors", "mnuSetAllDeltaColors", "Set All Delta Colors"));
    R.push_back(MapCommandRow("mnuDeltaColors", "mnuDeltaR1", "Delta R1"));
    R.push_back(MapCommandRow("mnuDeltaColors", "mnuDeltaR2", "Delta R2"));
    R.push_back(MapCommandRow("mnuDeltaColors", "mnuDeltaR3", "Delta R3"));
    R.push_back(MapCommandRow("mnuDeltaColors", "mnuDeltaR", "Delta R"));
    R.push_back(MapCommandRow("mnuDeltaColors", "mnuDeltaG", "Delta G"));
    TMenuRow Unstick = MapCommandRow("", "mnuUnstickCars", "Unstick Cars");
    // The text gives the key; BindLabelAndOptionCommands then limits it, like the one for Print,
    // to the time the map window has the focus.
    Unstick.ShortCut = "Ctrl+U";
    R.push_back(Unstick);
    R.push_back(MapCommandRow("", "mnuLoadSettings", "Load Settings"));
    TMenuRow Print = MapCommandRow("", "mnuPrint", "Print");
    Print.ShortCut = "Ctrl+P";
    R.push_back(Print);
    return R;
  }();
  return Rows;
}

// A click on one of these runs UpdateMenuItems with the item's name. An item left out, such as
// mnuGPS, still takes effect, because refreshmap reads the checks anew through ApplyOptions.
const std::vector<std::string>& TrackMapDisplayItems() {
  static const std::vector<std::string> Items = {
      "mnuStayOnTop", "mnuDisplayTypeDefault", "mnuDisplayTypeVsBestLap", "mnuDisplayTypeVsBestSplits",
      "mnuDisplayTypeVsBestRollingLap", "mnuDisplayTypeTelemetry", "mnuUseClassColor", "mnuSideBySide", "mnuSpacing",
      "mnuDisplayPostPitCar", "mnuShowPaceCars", "mnuSectionLabels", "mnuTimeLineLabels", "mnuTrackTemperatures",
      "mnuTrackFlag", "mnuTrackDataPoints", "mnuEnableTrackStatusFlag", "mnuCenterTrackStatusFlag", "mnuHideInactive",
      "mnuHideSpeedTraps", "mnuHidePitCars", "mnuHideAllCars", "mnuHidePercent", "mnuVsP1", "mnuShowSpeed",
      "mnuDisplayTypeSummary", "mnuStandardSections", "mnuIntermediateSections", "mnuCustomSections",
      "mnuShowOverTake", "mnuFlashTeamCar", "mnuFlashLeaderUnderCaution", "mnuHighlightSlowCars",
      "mnuHighlightSlowCarsinSection", "mnuHighlightYellowPitStop", "mnuLeaderOnTrack"};
  return Items;
}

// The order matters: the image exists before the tickers laid over it, both menus before the
// handlers bound to their items, and the renderer and timers before BindCommands. The window stays
// unnamed by its owner until SetMapName.
TfrmCarTracker::TfrmCarTracker(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName("frmCarTracker");
  setWindowTitle("Track Map");
  resize(933, 413);
  // Closing hides the window and keeps the object, so it can be shown again with its state.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  imgWTrack = new TMapImage(this);
  Layout->addWidget(imgWTrack);
  // The tickers are laid out inside the image rather than beside it, so they cover its edges and
  // the image keeps the full window.
  auto* TickerLayout = new QVBoxLayout(imgWTrack);
  TickerLayout->setContentsMargins(0, 0, 0, 0);
  TickerLayout->setSpacing(0);
  auto Ticker = [this](const char* Name, const char* Text) {
    auto* L = new QLabel(QString::fromLatin1(Text), imgWTrack);
    L->setObjectName(Name);
    L->setFrameShape(QFrame::Panel);
    L->setFrameShadow(QFrame::Sunken);
    return L;
  };
  txtCarsInPit = Ticker("txtCarsInPit", "IN PIT: ");
  txtLappedCars = Ticker("txtLappedCars", "LAPPED:");
  txtAnnouncements = Ticker("txtAnnouncements", "ANNOUNCEMENTS:");
  txtLappedCars->hide();
  txtAnnouncements->hide();
  TickerLayout->addWidget(txtCarsInPit);
  TickerLayout->addWidget(txtLappedCars);
  // The stretch takes up the free height and so pushes the announcements to the bottom edge, while
  // the other two stay at the top.
  TickerLayout->addStretch(1);
  TickerLayout->addWidget(txtAnnouncements);
  imgFlag = new QLabel(imgWTrack);
  imgFlag->setObjectName("imgFlag");
  imgFlag->hide();
  // The image needs the filter for mouse and keys, and the pit ticker for the double click that
  // copies its text.
  for (QLabel* L : {static_cast<QLabel*>(imgWTrack), txtCarsInPit}) L->installEventFilter(this);

  Menu = BuildPopupMenu(ppmMenu, TrackMapMenuRows(), this);
  AttachPopupMenu(*imgWTrack, ppmMenu);
  for (const std::string& Name : TrackMapDisplayItems())
    if (QAction* A = Menu.Item(Name)) QObject::connect(A, &QAction::triggered, this, [this, Name] { UpdateMenuItems(Name); });
  if (QAction* A = Menu.Item("mnuRefreshInterval"))
    QObject::connect(A, &QAction::triggered, this, [this] { mnuRefreshIntervalClick(true); });
  if (QAction* A = Menu.Item("mnuCompare2Cars"))
    QObject::connect(A, &QAction::triggered, this, [this] { mnuCompare2CarsClick(); });
  if (QAction* A = Menu.Item("mnuCompare2Laps"))
    QObject::connect(A, &QAction::triggered, this, [this] { Compare2Laps(); });
  CustomLabelMenu = BuildPopupMenu(mnuCustomLabel, TrackMapCustomLabelRows(), this);

  FRenderer = std::make_unique<TTrackMapRenderer>(*FView);
  // The address stays good although refreshmap and FormResize assign new images to FTarget, since
  // the member itself does not move. The renderer's TargetImage is this picture, not the label of
  // that name in the window.
  FRenderer->TargetImage = &FTarget;
  FRenderer->SetCaption = [this](const std::string& Text) { SetCaption(Text); };
  FRenderer->Clock = [this] { return Now(); };
  FRenderer->ShowLayer = [this](const QImage& Layer) { ShowLayer(Layer); };

  DisplayTimer = std::make_unique<TSVATimer>(this, FHooks.TimerClock);
  DisplayTimer->SetOnTimer([this](TSVATimer*) { DisplayTimerTimer(); });
  // The pit ticker has a slow timer of its own, so its text keeps changing while the map drawing
  // is paused or skipped.
  tmrUpdateCarsInPit.setInterval(1000);
  QObject::connect(&tmrUpdateCarsInPit, &QTimer::timeout, this, [this] {
    if (isVisible() || (TargetImage && TargetImage->isVisible())) UpdateCarsInPit();
  });
  tmrUpdateCarsInPit.start();
  // The retry for model writes that found the lock taken: one shot after 10 ms, started again by
  // FlushModelWrites while the feed still holds on.
  FModelWriteTimer.setSingleShot(true);
  FModelWriteTimer.setInterval(10);
  QObject::connect(&FModelWriteTimer, &QTimer::timeout, this, [this] { FlushModelWrites(); });
  TargetImage = imgWTrack;
  BindCommands();
  BindLabelAndOptionCommands();
  InstallDocking();
}

// The model for one redraw: the main thread never waits for the feed, so
// a redraw the feed holds up is skipped (the next tick draws).
TfrmCarTracker::~TfrmCarTracker() {
  // Both timers stop before the members they use are destroyed.
  DisplayTimer->SetEnabled(false);
  tmrUpdateCarsInPit.stop();
  // A borrowed image belongs to the main window and is not destroyed with this one, so the filter
  // is taken off it here.
  if (TargetImage && TargetImage != imgWTrack) TargetImage->removeEventFilter(this);
}

// The hook lets a supplied clock drive the resize pause and the renderer. The :: is needed, as a
// plain Now() would call this method again without end.
TDateTime TfrmCarTracker::Now() const { return FHooks.Clock ? FHooks.Clock() : ::Now(); }

void TfrmCarTracker::SetCaption(const std::string& Caption) { setWindowTitle(QString::fromStdString(Caption)); }

bool TfrmCarTracker::Checked(const std::string& Name) const {
  const QAction* A = Menu.Item(Name);
  // A name the menu does not have reads as unchecked, so callers need not know which items exist.
  return A && A->isChecked();
}

void TfrmCarTracker::SetChecked(const std::string& Name, bool Value) {
  // setChecked does not emit triggered, so the handlers bound in the constructor do not run. A
  // caller that wants their effect has to trigger the item or call UpdateMenuItems.
  if (QAction* A = Menu.Item(Name)) A->setChecked(Value);
}

void TfrmCarTracker::SetMapName(const std::string& Name) {
  setObjectName(QString::fromStdString(Name));
  // While this is false, resizeEvent leaves the labels and images alone.
  FCreated = false;
  FormCreate();
}

void TfrmCarTracker::FormCreate() {
  hide();
  // Starting values; LoadWindowSettings passes Settings to LoadMapSettings later, so these have to
  // be set before it.
  Settings.GPSSize = 4;
  Settings.SmoothFactor = 10;
  Settings.EdgeWidth = 1;
  // Such a window keeps the view it was built with and stops here, so the steps below, setting
  // FCreated among them, do not run for it.
  if (objectName().contains("frmCarTracker_")) return;
  // The primary map shares its view with the map core's routines.
  if (FHooks.IsPrimary && FHooks.IsPrimary(*this) && FView != &PrimaryMapView) {
    FView = &PrimaryMapView;
    // The renderer is bound to one view for its lifetime, so changing the view means making a new
    // one. It starts without callbacks, and a callback added in the constructor has to be added
    // here as well.
    FRenderer = std::make_unique<TTrackMapRenderer>(*FView);
    FRenderer->TargetImage = &FTarget;
    FRenderer->SetCaption = [this](const std::string& Text) { SetCaption(Text); };
    FRenderer->Clock = [this] { return Now(); };
    FRenderer->ShowLayer = [this](const QImage& Layer) { ShowLayer(Layer); };
  }
  View().ResizePending = false;
  View().PrintHeaderHeight = 0;
  View().MinSpacing = 0;
  Mouse = TMapMouse{};
  for (const char* Hidden : {"mnuTrackDataPoints", "mnuDisplayWhenTrackCold", "mnuBlueFlagEligible",
                             "mnuShowOverTake", "mnuTrackTemperatures", "mnuTireType", "mnuQualifyingColors",
                             "mnuTrackTemperatureFont", "mnuAutoResize"})
    if (QAction* A = Menu.Item(Hidden)) A->setVisible(false);
  // These items were just hidden and the user can no longer reach them, so a check left on would
  // keep affecting the drawing. Auto resize is hidden too but forced on.
  for (const char* Off : {"mnuShowOverTake", "mnuTrackTemperatures", "mnuTireType", "mnuQualifyingColors"})
    SetChecked(Off, false);
  SetChecked("mnuAutoResize", true);
  for (const char* Shown : {"mnuTelemetryLapDistance", "mnuTelemetryCarSpeed", "mnuGPS", "mnuGPSCarSize",
                            "mnuGPSAllCars", "mnuGPSSpeedThreshold", "mnuGPSInPit"})
    if (QAction* A = Menu.Item(Shown)) A->setVisible(true);
  // The settings are read by the creator once the window is named.
  PlaybackSpeed = 1.0;
  // The speed is held twice: the timer interval is worked out from the window's copy, the view has
  // its own. SetPlaybackSpeed keeps them equal.
  View().PlaybackSpeed = 1.0;
  RefreshInterval = 100;
  FCreated = true;
}

QWidget* TfrmCarTracker::ImageParent() const { return TargetImage ? TargetImage->parentWidget() : nullptr; }

void TfrmCarTracker::DrawIntoOwnImage(bool Own) {
  QLabel* Main = FHooks.MainImage ? FHooks.MainImage() : nullptr;
  // Falls back to the window's own image when there is no main image to borrow, whatever was asked
  // for.
  QLabel* Next = Own || !Main ? imgWTrack : Main;
  if (Next == TargetImage) return;
  // The filter moves along with the target. The own image got its filter in the constructor and
  // keeps it, so it is left out of both steps.
  if (TargetImage && TargetImage != imgWTrack) TargetImage->removeEventFilter(this);
  TargetImage = Next;
  if (TargetImage != imgWTrack) TargetImage->installEventFilter(this);
  // The new target may have another size, so the track layer drawn for the old one cannot be
  // relied on.
  View().RedrawTrack = true;
}

// Runs the write at once if the lock is free, else from a timer later. A write must therefore
// capture values rather than references to the caller's locals. Queued writes run in the order
// they were given.
void TfrmCarTracker::WriteModel(std::function<void()> Write) {
  FModelWrites.push_back(std::move(Write));
  FlushModelWrites();
}

void TfrmCarTracker::FlushModelWrites() {
  if (FModelWrites.empty()) return;
  auto Lock = TryModel();
  if (!Lock.owns_lock()) {
    // A running retry is left alone. Restarting it for each new write would push the retry back
    // again and again during a burst of changes.
    if (!FModelWriteTimer.isActive()) FModelWriteTimer.start();
    return;
  }
  std::vector<std::function<void()>> Writes;
  // The queue is emptied before the writes run. A write that itself calls WriteModel then adds to
  // a fresh list instead of changing the one being walked.
  Writes.swap(FModelWrites);
  for (const std::function<void()>& Write : Writes) Write();
}

void TfrmCarTracker::MarkResizing() {
  View().ResizePending = true;
  // refreshmap checks this time against the clock and draws nothing while the pause after a resize
  // lasts.
  View().ResizeTime = Now();
}

// ---- Settings --------------------------------------------------------------

void TfrmCarTracker::LoadWindowSettings(const IniFile& Ini, const std::string& SectionIn) {
  // The name given by SetMapName decides the section, the menu checks and the default dock, so the
  // window has to be named first. The steps below fill Settings from the window, let the file
  // change them and then spread the result back.
  const std::string Name = objectName().toStdString();
  const std::string Section = SectionIn.empty() ? Name : SectionIn;
  const bool Primary = FHooks.IsPrimary && FHooks.IsPrimary(*this);
  TMapLoadContext C;
  C.Primary = Primary;
  C.DefaultDocked = Primary;
  // The main panel is the default for the primary map, and also for a window still named
  // frmCarTracker as long as no primary map exists.
  C.DefaultDockSite = Primary || (Name == "frmCarTracker" && !(FHooks.PrimaryExists && FHooks.PrimaryExists()))
                          ? "pnlTrackMap"
                          : "";
  // Without a hook or a screen a 1920 by 1080 desktop is assumed, so the load has a usable area to
  // work with.
  const QRect Desktop = FHooks.Desktop ? FHooks.Desktop()
                        : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                           : QRect(0, 0, 1920, 1080);
  C.DesktopLeft = Desktop.left();
  C.DesktopTop = Desktop.top();
  C.DesktopWidth = Desktop.width();
  C.DesktopHeight = Desktop.height();
  // QFile::exists is also true for a folder, so one function serves both checks.
  C.FolderExists = [](const std::string& P) { return QFile::exists(QString::fromStdString(P)); };
  C.FileExists = C.FolderExists;
  // The window's present place, interval, angle and flag position go in first, so LoadMapSettings
  // starts from the current state rather than from leftovers of an earlier load.
  Settings.Left = x();
  Settings.Top = y();
  Settings.Width = width();
  Settings.Height = height();
  Settings.RefreshInterval = RefreshInterval;
  Settings.Angle = View().Angle;
  Settings.FlagLeft = imgFlag->x();
  Settings.FlagTop = imgFlag->y();
  const TMapLoadResult R = LoadMapSettings(Ini, Section, Name, C, Settings, MapShared);
  // The place used is the one worked out for the desktop, while WindowPosition keeps the place as
  // it stands in Settings.
  setGeometry(R.RestoreLeft, R.RestoreTop, Settings.Width, Settings.Height);
  WindowPosition = QRect(Settings.Left, Settings.Top, Settings.Width, Settings.Height);
  RestoreLeft = R.RestoreLeft;
  RestoreTop = R.RestoreTop;
  // Read under the window's name even when another section was asked for.
  LoadMenuChecks(&ppmMenu, Ini, Name);
  imgFlag->move(Settings.FlagLeft, Settings.FlagTop);

  // Goes back to the own image first, since the docking steps below decide afresh whether the main
  // window's image is borrowed.
  TargetImage = imgWTrack;
  if (Settings.Docked) {
    // For this site the window is not placed in the panel: it hides itself and draws into the main
    // window's image instead.
    if (Settings.DockSite == "pnlTrackMap" && FHooks.MainImage && FHooks.MainImage()) {
      DrawIntoOwnImage(false);
      hide();
    } else if (FHooks.Site) {
      if (TDockSite* S = FHooks.Site(Settings.DockSite)) DockWindow(*this, *S);
    }
  } else {
    Undock();
    // The hint before the window is shown: a change of it on a window the
    // system already made gives the manager a new window at the next show.
    ApplyStayOnTop();
    setVisible(Settings.Visible);
  }
  RefreshInterval = Settings.RefreshInterval;
  View().Angle = Settings.Angle;
  View().SmoothFactor = Settings.SmoothFactor;
  View().CautionSpeed = Settings.CautionSpeed;
  View().MinSpacing = Settings.MinSpacing;
  View().PostPitSize = Settings.PostPitSize;
  View().PostPitCarColor = Settings.PostPitCarColor;
  View().GPSSpeedThreshold = Settings.GPSSpeedThreshold;
  View().Primary = Primary;
  if (Primary && FHooks.LoadTrack) FHooks.LoadTrack(View(), MapShared.MapFileName);
  // Comes after LoadMenuChecks, so the value from Settings has the last word over the stored menu
  // check.
  SetChecked("mnuHidePitCars", Settings.HidePitCars);
  if (!Settings.BackgroundImage.empty())
    Renderer().BackgroundBitmap = QImage(QString::fromStdString(Settings.BackgroundImage));
  // The model's copies of the shared colours, and the cars of the old
  // default colour in the new one.
  WriteModel([] { AlternateTireColor = MapShared.AlternateTireColor; });
  // Both colours are copied into the write, because it may run after this method has returned and
  // R is gone.
  if (R.DefaultCarColorChanged)
    WriteModel([Old = R.OldDefaultCarColor, New = MapShared.DefaultCarColor] { RecolourDefaultCars(Old, New); });
  ApplyOptions();
  StyleTickers();
  if (Menu.Item("mnuRefreshInterval"))
    Menu.Item("mnuRefreshInterval")->setText(QString::fromStdString(RefreshIntervalCaption(RefreshInterval)));
  // Runs last and without a sender, as it derives item visibility and renderer options from the
  // settings and checks loaded above.
  UpdateMenuItems();
}

bool TfrmCarTracker::SaveWindowSettings(IniFile& Ini, std::string* Error) {
  // No tick runs while the settings are gathered and written. The timer is started again at the
  // end whether or not the write succeeded.
  DisplayTimer->SetEnabled(false);
  const bool Primary = FHooks.IsPrimary && FHooks.IsPrimary(*this);
  // The primary map keeps the map file in use and its folder ("Load Map"
  // may have chosen others since the settings were read).
  if (Primary) {
    // If the feed holds the model, the map file name already in MapShared is saved instead of
    // waiting.
    if (auto Lock = TryModel(); Lock.owns_lock() && !TrackMapFile.empty()) MapShared.MapFileName = TrackMapFile;
    if (MapFileHooks.MapsFolder && !MapFileHooks.MapsFolder->empty()) MapShared.MapsFolder = *MapFileHooks.MapsFolder;
  }
  Settings.Visible = isVisible();
  Settings.Left = x();
  Settings.Top = y();
  Settings.Width = width();
  Settings.Height = height();
  // Stays empty for a floating window that draws into its own image.
  Settings.DockSite.clear();
  if (parentWidget()) {
    // Climbs from the grandparent until it meets a tab widget and saves that widget's name. If it
    // reaches the top without one, "pgMaster" is saved.
    QWidget* Pages = parentWidget()->parentWidget();
    while (Pages && !qobject_cast<QTabWidget*>(Pages)) Pages = Pages->parentWidget();
    Settings.DockSite = Pages ? Pages->objectName().toStdString() : std::string("pgMaster");
  } else if (TargetImage != imgWTrack) {
    Settings.DockSite = "pnlTrackMap";
  }
  Settings.RefreshInterval = RefreshInterval;
  Settings.Angle = View().Angle;
  Settings.Spacing = Checked("mnuSpacing");
  Settings.HidePitCars = Checked("mnuHidePitCars");
  Settings.FlagLeft = imgFlag->x();
  Settings.FlagTop = imgFlag->y();
  const std::string Name = objectName().toStdString();
  SaveMapSettings(Ini, Name, Primary, Settings, MapShared, true);
  SaveMenuChecks(&ppmMenu, Ini, Name);
  const bool Written = Ini.UpdateFile(Error);
  DisplayTimer->SetInterval(static_cast<uint32_t>(TimerInterval()));
  DisplayTimer->SetEnabled(true);
  return Written;
}

// ---- Refresh ---------------------------------------------------------------

void TfrmCarTracker::ApplyOptions() {
  // Copies settings and menu checks to the renderer and the view. refreshmap calls it before
  // drawing, so a value changed elsewhere is picked up by the next frame; it asks for no redraw of
  // the track layer by itself.
  TTrackMapRenderer& R = Renderer();
  R.Look.TrackColor = Settings.TrackColor;
  R.Look.BGColor = Settings.BGColor;
  R.Look.LabelColor = Settings.LabelColor;
  R.Look.CautionColor = Settings.CautionColor;
  R.Look.PitColor = MapShared.PitColor;
  R.Look.DefaultCarColor = MapShared.DefaultCarColor;
  R.Look.LeaderColor = Settings.LeaderColor;
  R.Look.SlowColor = Settings.SlowColor;
  R.Look.TeamCarColor = Settings.TeamCarColor;
  R.Look.PassAroundColor = PassAroundColor;
  R.Look.TrackWidth = Settings.TrackWidth;
  R.Look.CarAlpha = Settings.CarAlpha;
  R.Look.EdgeWidth = Settings.EdgeWidth;
  R.Look.GPSSize = Settings.GPSSize;
  R.Look.SlowThreshold = Settings.SlowThreshold;
  // An unset font leaves the renderer with the font it had.
  if (Settings.MapFont) R.Look.MapFont = QtFont(*Settings.MapFont);
  if (Settings.CarFont) R.Look.CarFont = QtFont(*Settings.CarFont);
  if (Settings.CustomFont) R.Look.CustomFont = QtFont(*Settings.CustomFont);
  if (Settings.TemperatureFont) R.Look.TemperatureFont = QtFont(*Settings.TemperatureFont);
  TTrackLayerOptions& L = R.LayerOptions;
  L.VsBestLap = Checked("mnuDisplayTypeVsBestLap");
  L.VsBestSplits = Checked("mnuDisplayTypeVsBestSplits");
  L.VsBestRollingLap = Checked("mnuDisplayTypeVsBestRollingLap");
  L.Summary = Checked("mnuDisplayTypeSummary");
  L.Default = Checked("mnuDisplayTypeDefault");
  L.Telemetry = Checked("mnuDisplayTypeTelemetry");
  L.TrackFlag = Checked("mnuTrackFlag");
  L.SectionLabels = Checked("mnuSectionLabels");
  L.HideSpeedTraps = Checked("mnuHideSpeedTraps");
  L.StandardSections = Checked("mnuStandardSections");
  L.CustomSections = Checked("mnuCustomSections");
  L.IntermediateSections = Checked("mnuIntermediateSections");
  L.TimeLineLabels = Checked("mnuTimeLineLabels");
  L.TrackTemperatures = Checked("mnuTrackTemperatures");
  TCarMarkerOptions& O = R.CarOptions;
  O.GPS = Checked("mnuGPS");
  O.HidePitCars = Checked("mnuHidePitCars");
  O.HideInactive = Checked("mnuHideInactive");
  O.GPSInPit = Checked("mnuGPSInPit");
  O.TelemetryLapDistance = Checked("mnuTelemetryLapDistance");
  O.Spacing = Checked("mnuSpacing");
  O.SideBySide = Checked("mnuSideBySide");
  O.HighlightTeamCars = Checked("mnuHighlightTeamCars");
  O.UseClassColor = Checked("mnuUseClassColor");
  O.Telemetry = L.Telemetry;
  O.TireType = Checked("mnuTireType");
  // The rows listed above have no item of this name; as long as the menu lacks one, the option
  // reads as off.
  O.PassAround = Checked("mnuPassAround");
  O.FlashTeamCar = Checked("mnuFlashTeamCar");
  O.FlashLeaderUnderCaution = Checked("mnuFlashLeaderUnderCaution");
  O.HighlightSlowCars = Checked("mnuHighlightSlowCars");
  O.HighlightSlowCarsInSection = Checked("mnuHighlightSlowCarsinSection");
  O.HighlightYellowPitStop = Checked("mnuHighlightYellowPitStop");
  O.LeaderOnTrack = Checked("mnuLeaderOnTrack");
  View().Options = MapOptionsFrom([this](const std::string& Name) { return Checked(Name); });
  View().AutoResize = Checked("mnuAutoResize");
  ApplyAnalysisOptions();
}

int32_t TfrmCarTracker::TimerInterval() const { return DisplayTimerInterval(PlaybackSpeed, RefreshInterval); }

void TfrmCarTracker::SetPlaybackSpeed(double Speed) {
  PlaybackSpeed = Speed;
  View().PlaybackSpeed = Speed;
  DisplayTimer->SetInterval(static_cast<uint32_t>(TimerInterval()));
}

void TfrmCarTracker::DisplayTimerTimer() {
  // Set again on every tick, so a new playback speed or refresh interval takes hold without the
  // code that changed it touching the timer.
  DisplayTimer->SetInterval(static_cast<uint32_t>(TimerInterval()));
  if (Comparison || Updating || !TargetImage || !TargetImage->isVisible() || View().Refreshing) return;
  // Keeps a second tick from entering refreshmap while one is running, for instance when something
  // inside it lets events be processed. The catch below makes sure that an error does not leave
  // the flag set and stop the map.
  View().Refreshing = true;
  try {
    refreshmap();
  } catch (const std::exception&) {
    SetCaption(kRefreshErrorCaption);
  }
  View().Refreshing = false;
}

void TfrmCarTracker::LoadFlagImages() {
  if (!Checked("mnuEnableTrackStatusFlag")) {
    imgFlag->hide();
    return;
  }
  // This letter is used when the lock is not free. With the lock, an empty status in the model is
  // itself replaced by "U", so the picture and the model agree.
  std::string Letter = "U";
  {
    auto Lock = TryModel();
    if (Lock.owns_lock()) {
      if (ViewSession.TrackStatus.empty()) ViewSession.TrackStatus = "U";
      Letter = ViewSession.TrackStatus;
    }
  }
  const std::string Folder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  const QString File = QString::fromStdString(Folder + FlagImageFile(Letter));
  // A status without a picture hides the flag, so the picture of the former status does not stay
  // on the map.
  if (!QFile::exists(File)) {
    imgFlag->hide();
    return;
  }
  imgFlag->setPixmap(QPixmap(File));
  imgFlag->setObjectName("imgFlag");
  imgFlag->setProperty("FlagFile", File);
  // The label takes the new picture's size before it is centred; with the old size the centre
  // would be off. In a parent 900 wide, a flag 100 wide lands at 400.
  imgFlag->adjustSize();
  imgFlag->raise();
  imgFlag->show();
  if (Checked("mnuCenterTrackStatusFlag") && imgFlag->parentWidget()) {
    const QWidget* P = imgFlag->parentWidget();
    imgFlag->move((P->width() - imgFlag->width()) / 2, (P->height() - imgFlag->height()) / 2);
  }
}

void TfrmCarTracker::refreshmap() {
  DrawnCars = 0;
  // No drawing while a resize pause holds.
  if (ResizePauseHolds(View(), Now())) return;
  // A changed track status or pit lane state loads the flag images and redraws the track.
  std::string Status;
  char16_t Pit = 0;
  {
    // This first lock covers two copies and is let go, because loading pictures from disk should
    // not hold up the feed.
    auto Lock = TryModel();
    if (!Lock.owns_lock()) return;
    Status = ViewSession.TrackStatus;
    Pit = ViewSession.PitLaneOpen;
  }
  if (FlagNeedsReload(Status, Pit, LastTrackStatus, LastPitLaneState)) {
    LoadFlagImages();
    // The model is read again because LoadFlagImages may have turned an empty status into "U". If
    // the lock is missed here, the remembered values stay old and the next tick loads the flag
    // once more.
    auto Lock = TryModel();
    if (!Lock.owns_lock()) return;
    LastTrackStatus = ViewSession.TrackStatus;
    LastPitLaneState = ViewSession.PitLaneOpen;
    View().RedrawTrack = true;
  }
  // Nothing to draw without a scale, a primary map or a target image.
  if (View().Scale <= 0 || (FHooks.PrimaryExists && !FHooks.PrimaryExists()) || !TargetImage) return;
  ApplyOptions();
  const QSize Size = TargetImage->size();
  // A new picture is made just when the size changed, which saves an allocation on the other
  // ticks.
  if (FTarget.size() != Size) FTarget = QImage(Size, QImage::Format_ARGB32_Premultiplied);
  {
    auto Lock = TryModel();
    if (!Lock.owns_lock()) return;
    const auto Held = std::chrono::steady_clock::now();
    // Writes the held time when the block ends, also on an exception. It is declared after the
    // lock and so destroyed before it, which means the time is taken while the lock is still held.
    struct THoldTimer {
      std::chrono::steady_clock::time_point Since;
      double& Out;
      ~THoldTimer() { Out = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Since).count(); }
    } HoldTimer{Held, LastLockHoldMs};
    // The track map, unless the track data points are shown.
    if (!Checked("mnuTrackDataPoints")) {
      // An error in the track layer is logged and goes no further, so the cars are still drawn for
      // this tick.
      try {
        Renderer().DrawTrackMap(nullptr, 0, 0, Size.width(), Size.height());
      } catch (const std::exception&) {
        DebugLog("Error DrawTrackMap");
      }
    }
    // The bitmap can be missing or of the wrong size here, as when the track data points are shown
    // and no track was drawn. It is then made plain, so the cars have something to be drawn on.
    if (Renderer().MapBitmap.size() != Size) {
      Renderer().MapBitmap = QImage(Size, QImage::Format_ARGB32_Premultiplied);
      Renderer().MapBitmap.fill(ToQColor(Settings.BGColor));
    }
    // The cars in the pit lane, unless hidden.
    if (!Checked("mnuHideAllCars") && !Checked("mnuHidePitCars") && PitOrder.size() > 1) {
      try {
        // The positions have to be worked out before the drawing that uses them. A pit order with
        // fewer than two entries is treated as having no cars and skipped altogether.
        UpdateCarPositions(View(), PitOrder);
        DrawCars(PitOrder);
      } catch (const std::exception&) {
        DebugLog("Error UpdateCarPositions(PitPosition)");
      }
    }
    // The cars at their GPS positions.
    if (Checked("mnuGPS")) DrawGPSCars();
    // The cars on track; a race draws them in the combined order.
    if (!Checked("mnuHideAllCars")) {
      try {
        // The positions are computed over TrackOrder even when a race then draws through
        // CombinedOrder.
        UpdateCarPositions(View(), TrackOrder);
        DrawCars(ViewSession.RunType == "R" ? CombinedOrder : TrackOrder);
      } catch (const std::exception&) {
        DebugLog("Error UpdateCarPositions(TrackPosition)");
      }
    }
  }
  // The frame is shown with the lock let go.
  ShowAnalysisMessages();
  ShowFrame();
}

void TfrmCarTracker::ShowLayer(const QImage& Layer) {
  // The renderer's ShowLayer callback ends here, so a layer can reach the screen outside
  // ShowFrame.
  if (TargetImage) TargetImage->setPixmap(QPixmap::fromImage(Layer, ::Qt::NoFormatConversion));
}

void TfrmCarTracker::ShowFrame() {
  if (!TargetImage) return;
  const QImage& Frame = Renderer().MapBitmap;
  // With no bitmap the last picture stays on screen and the caption reports the failure.
  if (Frame.isNull()) {
    SetCaption(kCopyErrorCaption);
    DebugLog(kCopyErrorCaption);
    return;
  }
  // Kept in the frame's own format: a conversion of an opaque frame would
  // copy it on every tick.
  TargetImage->setPixmap(QPixmap::fromImage(Frame, ::Qt::NoFormatConversion));
  // The error caption is taken away by the first frame that works again. Testing for that exact
  // text leaves other captions alone.
  if (Caption() == kCopyErrorCaption) {
    std::string Name;
    double Length = 0;
    bool Metric = false;
    {
      auto Lock = TryModel();
      // The frame is already on screen here; just the caption waits, and the next frame tries
      // again.
      if (!Lock.owns_lock()) return;
      Name = TrackData.TrackName;
      Length = TrackData.Length;
      Metric = ViewSession.Metric;
    }
    SetCaption(TrackMapCaption(Name, Length, Metric));
  }
}

void TfrmCarTracker::DrawCars(const TArrayOfScoreboard& Order) {
  // Expects the caller to hold the model lock, as refreshmap does, since the cars and team data
  // are read directly. Without a list of cars there is nothing to draw.
  if (!ViewCompetitors) return;
  ArrayOfCompetitors& Cars = *ViewCompetitors;
  TCarDrawInput In;
  In.Order = &Order;
  In.Cars = &Cars;
  In.TeamCarNumber = TeamCarInfo.Number;
  In.TeamCarList = TeamCarNumbers;
  In.SideBySide = Checked("mnuSideBySide");
  In.HighlightFollowCars = Checked("mnuHighlightTeamCars");
  In.DisplayPostPitCar = Checked("mnuDisplayPostPitCar");
  In.FlagLetter = ViewSession.TrackStatus;
  // Starts the row of side by side cars anew. An order with fewer than two entries keeps the count
  // as it is.
  if (Order.size() > 1) Renderer().SideBySideCount = 0;
  int32_t TeamCount = 0;
  for (const TCarDrawStep& Step : PlanCarDrawing(In)) {
    // A second row whose time is not a number ends the pass.
    if (Step.Kind == TCarDrawStep::ProjectSecondCar) {
      // Stands outside the try below, so an error here leaves the whole method and is caught in
      // refreshmap, whereas a failing car costs just that car.
      ProjectSecondCar();
      continue;
    }
    TCompetitorInfo& Car = Cars[static_cast<size_t>(Step.Index)];
    try {
      switch (Step.Kind) {
        case TCarDrawStep::RememberTeamCar:
          TeamCarIndex = Step.Index;
          // Keeps the count the row had at the team car's turn, so that the car can be drawn later
          // and still get its own place.
          TeamCount = Renderer().SideBySideCount;
          break;
        case TCarDrawStep::SkipCaption:
          SetCaption("Skipping team car " + Car.Number);
          break;
        case TCarDrawStep::DrawTeamCar:
          // Puts the remembered count back before drawing. If the count was 3 at the team car's
          // turn and the other cars have since brought it to 8, the car is drawn as from 3.
          Renderer().SideBySideCount = TeamCount;
          [[fallthrough]];
        case TCarDrawStep::Draw:
          // DrawCar returns whether it drew, so DrawnCars counts the cars put on the map in this
          // refresh.
          DrawnCars += Renderer().DrawCar(Car, false) ? 1 : 0;
          break;
        case TCarDrawStep::ProjectTeamCar:
          Renderer().ProjectCarPosition("", -1, -1, -1);
          break;
        case TCarDrawStep::ProjectSecondCar:
          break;
      }
    } catch (const std::exception&) {
      SetCaption("Error DrawCar " + Car.Number);
    }
  }
}

void TfrmCarTracker::DrawGPSCars() {
  // Under the statuses "C" and "COLD" the speed test is dropped, as if GPS All Cars were checked.
  // Like DrawCars, this relies on the lock held by refreshmap.
  const bool All = Checked("mnuGPSAllCars") || LiveSession.TrackStatus == "C" || LiveSession.TrackStatus == "COLD";
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    TCompetitorInfo& Car = LiveCompetitors[i];
    try {
      // Leaves out a car faster than the threshold. At a threshold of 40, a car with transponder
      // 12 is skipped at 150 and drawn at 25, while one with a negative transponder number is
      // drawn at either speed.
      if (!All && Car.TransponderID >= 0 && Car.Live.Speed > View().GPSSpeedThreshold) continue;
      // Latitude and longitude both zero count as having no position.
      if (Car.Live.Latitude != 0 || Car.Live.Longitude != 0) Renderer().DrawCar(Car, true);
    } catch (const std::exception&) {
      const std::string Number = ViewCompetitors && i < ViewCompetitors->size() ? (*ViewCompetitors)[i].Number : "";
      SetCaption("Error DrawCar " + Number);
    }
  }
}

void TfrmCarTracker::UpdateCarsInPit() {
  // No text returned means that the ticker keeps what it shows.
  if (const std::optional<std::string> Text = CarsInPitTicker()) txtCarsInPit->setText(QString::fromStdString(*Text));
  txtCarsInPit->raise();
  const QAction* DisplayType = Menu.Item("mnuDisplayType");
  const std::string Text = FHooks.Announcement ? FHooks.Announcement() : std::string();
  // The announcements need a text and a visible Display Type menu; when either is missing the
  // ticker is hidden and gives its space back to the map.
  if (DisplayType && DisplayType->isVisible() && !Text.empty()) {
    txtAnnouncements->setText(QString::fromStdString(Text));
    txtAnnouncements->show();
  } else {
    txtAnnouncements->hide();
  }
}

void TfrmCarTracker::ApplyStayOnTop() {
  // Docked, or drawing into the main window's image, the window does not float by itself, so the
  // hint is left alone.
  if (!parentWidget() && TargetImage == imgWTrack) SetWindowHint(*this, Qt::WindowStaysOnTopHint, Checked("mnuStayOnTop"));
}

// Sender is the clicked item's name and matters just for the two flag items; the rest is derived
// again from the checks whatever was clicked, so a call without a sender brings the window in
// line.
void TfrmCarTracker::UpdateMenuItems(const std::string& Sender) {
  // The flag is shown here only if it already has a picture. Switching it on also loads one
  // further down, which shows the flag itself.
  imgFlag->setVisible(Checked("mnuEnableTrackStatusFlag") && !imgFlag->pixmap().isNull());
  if (QAction* A = Menu.Item("mnuVsP1")) A->setVisible(Checked("mnuDisplayTypeVsBestSplits"));
  const bool Default = Checked("mnuDisplayTypeDefault");
  for (const char* Name : {"mnuHidePercent", "mnuShowSpeed", "mnuCompare2Cars"})
    if (QAction* A = Menu.Item(Name)) A->setVisible(!Default);
  if (Sender == "mnuEnableTrackStatusFlag" && Checked("mnuEnableTrackStatusFlag")) LoadFlagImages();
  if (Sender == "mnuCenterTrackStatusFlag" && imgFlag->parentWidget()) {
    const QWidget* P = imgFlag->parentWidget();
    imgFlag->move((P->width() - imgFlag->width()) / 2, (P->height() - imgFlag->height()) / 2);
  }
  ApplyStayOnTop();
  // The check as it stands when the write runs.
  WriteModel([this] { HideInactive = Checked("mnuHideInactive") ? 1 : 0; });
  if (FHooks.HideInactiveChanged) FHooks.HideInactiveChanged(Checked("mnuHideInactive"));
  const bool Telemetry = Checked("mnuDisplayTypeTelemetry");
  for (const char* Name : {"mnuTelemetryDivider", "mnuTelemetryCar", "mnuTelemetryGear", "mnuTelemetrySpeed",
                           "mnuTelemetryBrake", "mnuTelemetryThrottle"})
    if (QAction* A = Menu.Item(Name)) A->setVisible(Telemetry);
  ApplyOptions();
  // The display type and label checks change the track layer, so it has to be drawn again.
  View().RedrawTrack = true;
}

// True comes from the menu and asks for a number; false comes from the setup dialog, which has
// stored the interval already.
void TfrmCarTracker::mnuRefreshIntervalClick(bool WithSender) {
  if (WithSender && FHooks.InputBox) {
    const std::string Answer = FHooks.InputBox("Refresh Rate", "Refresh Rate (ms)", std::to_string(RefreshInterval));
    try {
      size_t Used = 0;
      const int32_t Value = std::stoi(Answer, &Used);
      // stoi stops at the first character that does not fit, so "100ms" would pass as 100.
      // Comparing the 3 characters used with the 5 given turns it down. An empty answer already
      // makes stoi throw.
      if (Used != Answer.size()) throw std::invalid_argument(Answer);
      RefreshInterval = Value;
    } catch (const std::exception&) {
      if (FHooks.ShowMessage) FHooks.ShowMessage("'" + Answer + "' is not a valid integer value");
      return;
    }
  }
  if (QAction* A = Menu.Item("mnuRefreshInterval"))
    A->setText(QString::fromStdString(RefreshIntervalCaption(RefreshInterval)));
  DisplayTimer->SetInterval(static_cast<uint32_t>(TimerInterval()));
}

// ---- Layout ----------------------------------------------------------------

void TfrmCarTracker::StyleTickers() {
  // The tickers share the car font, or the window's font if none is chosen.
  const QFont CarFont = Settings.CarFont ? QtFont(*Settings.CarFont) : font();
  const TColor FontColor = Settings.CarFont ? Settings.CarFont->Color : 0xFFFFFF;
  StyleTicker(*txtCarsInPit, MapShared.PitColor, ContrastColor(MapShared.PitColor, FontColor), CarFont);
  StyleTicker(*txtLappedCars, Settings.SlowColor, ContrastColor(Settings.SlowColor, FontColor), CarFont);
  StyleTicker(*txtAnnouncements, Settings.BGColor, ContrastColor(Settings.BGColor, 0xFFFFFF), CarFont);
}

void TfrmCarTracker::FormResize() {
  // Docked, the window keeps the rectangle it floats back to.
  if (isWindow()) WindowPosition = geometry();
  // Everything that depends on the image size is made again here: the view's size, both pictures,
  // the label layout and the track. It also starts the display timer, which is why FormShow ends
  // with it.
  if (TargetImage) {
    View().Resizing = true;
    const QSize Size = TargetImage->size();
    View().ImageWidth = Size.width();
    View().ImageHeight = Size.height();
    // At least 1 by 1 pixel, because an image without an area is null in Qt and cannot be painted
    // on.
    FTarget = QImage(Size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    Renderer().MapBitmap = QImage(Size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    Renderer().MapBitmap.fill(ToQColor(Settings.BGColor));
    if (Checked("mnuCenterTrackStatusFlag") && imgFlag->parentWidget()) {
      const QWidget* P = imgFlag->parentWidget();
      imgFlag->move((P->width() - imgFlag->width()) / 2, (P->height() - imgFlag->height()) / 2);
    }
    View().AutoResize = Checked("mnuAutoResize");
    // The fit leaves out 20 pixels of height, so an image 413 high is laid out as 393.
    // ReleaseLabel takes off the same amount, and the two have to agree or a dropped label would
    // shift the map.
    if (View().AutoResize) BuildMapLabels(Size.width(), Size.height() - 20);
    View().Resizing = false;
    ApplyOptions();
    View().RedrawTrack = true;
    // Drawn at once when the model is free, so the new size shows without waiting. Otherwise the
    // flag set just above leaves the work to a tick.
    if (auto Lock = TryModel(); Lock.owns_lock()) Renderer().DrawTrackMap(nullptr, 0, 0, Size.width(), Size.height());
    ShowAnalysisMessages();
  }
  if (FHooks.IsPrimary && FHooks.IsPrimary(*this)) {
    StyleTickers();
    MarkResizing();
  }
  // Zero or less is no usable interval and becomes 100 ms.
  if (RefreshInterval <= 0) RefreshInterval = 100;
  DisplayTimer->SetInterval(static_cast<uint32_t>(TimerInterval()));
  // A comparison keeps the timer off, since its picture is not drawn by the ticks.
  DisplayTimer->SetEnabled(!Comparison);
}

// Zero for a size means the image's own. The primary map gets custom labels, whose controls are
// reused from call to call; another map gets section labels, which are made anew each time.
void TfrmCarTracker::BuildMapLabels(int32_t Width, int32_t Height) {
  if (ActiveTrackPoints(View()).empty() || !TargetImage || !TargetImage->parentWidget()) return;
  // Deleted at once, not later, so this must not run inside an event of one of these labels.
  // LabelEvent puts the release off with a zero timer for that reason.
  for (size_t i = MapLabels.size(); i-- > 0;) delete MapLabels[i];
  MapLabels.clear();
  if (Width == 0) Width = TargetImage->width();
  if (Height == 0) Height = TargetImage->height();
  // Sets the view's scale and offsets, which the label places below are worked out from, so it has
  // to come first.
  FitMapToView(View(), Width, Height);
  const bool Primary = FHooks.IsPrimary && FHooks.IsPrimary(*this);
  if (!Primary) {
    const QFont Font = Settings.MapFont ? QtFont(*Settings.MapFont) : TargetImage->font();
    const QFontMetrics Metrics(Font);
    TMapLabelOptions O;
    O.Standard = Checked("mnuStandardSections");
    O.Custom = Checked("mnuCustomSections");
    O.Intermediate = Checked("mnuIntermediateSections");
    O.HideSpeedTraps = Checked("mnuHideSpeedTraps");
    O.DefaultDisplay = Checked("mnuDisplayTypeDefault");
    O.SectionLabels = Checked("mnuSectionLabels");
    // Captures the metrics by reference, which is good just for the PlaceMapLabels call in this
    // block.
    O.TextWidth = [&](const std::string& T) { return Metrics.horizontalAdvance(QString::fromStdString(T)); };
    O.TextHeight = [&](const std::string&) { return Metrics.height(); };
    const TColor Text = ContrastColor(Settings.LabelColor, Settings.MapFont ? Settings.MapFont->Color : 0xFFFFFF);
    for (const TMapLabelPlace& P : PlaceMapLabels(View(), O)) {
      auto* L = new QLabel(QString::fromStdString(P.Caption), TargetImage);
      L->setObjectName(P.SpeedTrap ? "lblTrap" : "lblSection");
      // The section's index travels with the label: ReleaseLabel reads it back to know which
      // section gets the new place.
      L->setProperty("Tag", P.SectionIndex);
      L->setFont(Font);
      const TColor Back = P.SpeedTrap ? 0x800080 : Settings.LabelColor;
      ColourLabel(*L, Back, P.SpeedTrap ? 0xFFFFFF : Text);
      L->adjustSize();
      L->move(P.Left, P.Top);
      L->setVisible(P.Visible);
      L->raise();
      HookLabel(L);
      MapLabels.push_back(L);
    }
  } else {
    const auto& Labels = View().CustomLabels;
    // The controls to go are deleted before the resize drops their pointers. With 5 controls and 3
    // labels the resize cuts off entries 3 and 4.
    for (int32_t i : SurplusCustomLabels(static_cast<int32_t>(CustomLabelControls.size()),
                                         static_cast<int32_t>(Labels.size())))
      delete CustomLabelControls[static_cast<size_t>(i)];
    CustomLabelControls.resize(Labels.size(), nullptr);
    for (size_t i = 0; i < Labels.size(); ++i) {
      // A reference to the stored pointer, so the new control lands in the list. The entries the
      // resize added are null and are filled here, while existing controls keep their text and
      // font.
      QLabel*& L = CustomLabelControls[i];
      if (!L) {
        L = new QLabel(QString::fromStdString(Labels[i].Caption), imgWTrack);
        L->setObjectName(QString::fromStdString("CustomLabel_" + std::to_string(i) + "_" + objectName().toStdString()));
        L->setProperty("Tag", static_cast<int>(i));
        if (Labels[i].Font) L->setFont(QtFont(*Labels[i].Font));
        else if (Settings.CustomFont) L->setFont(QtFont(*Settings.CustomFont));
        AttachPopupMenu(*L, mnuCustomLabel);
        HookLabel(L);
        L->adjustSize();
        L->show();
        L->raise();
      }
      // New and reused controls alike are placed, because the fit above may have moved the map.
      // The stored point is the label's centre: at 200, a label 60 wide starts at 170.
      const TPoint P = MapPointToScreen(View(), Labels[i].Position);
      L->move(P.X - L->width() / 2, P.Y - L->height() / 2);
    }
  }
  // The start/finish point is the GPS reference point (a point index).
  const int32_t Reference = GPSReferencePoint;
  // Points may be fewer than the index expects, for instance after another map was loaded; the
  // start/finish point then stays as it was.
  if (Reference >= 0 && static_cast<size_t>(Reference) < View().TrackScreenPoints.size())
    View().StartFinishPoint = View().TrackScreenPoints[static_cast<size_t>(Reference)];
  View().RedrawTrack = true;
}

void TfrmCarTracker::FormShow() {
  DockSite = !parentWidget() && !(FHooks.DockingLocked && FHooks.DockingLocked());
  setProperty("NoDockDrop", !DockSite);
  // Placeholders meant to differ from the real status, so that the next refresh loads the flag
  // picture.
  LastTrackStatus = "X";
  LastPitLaneState = u'X';
  // A map file loaded since this window took one ("Load Map" of another
  // window): the window takes it now. Only when the feed does not hold the
  // model (the next show tries again); another window takes the shared
  // points with the lock kept, the primary map reads its files (and may say
  // why it cannot) with the lock let go.
  if (FHooks.PrimaryExists && FHooks.PrimaryExists() && FHooks.LoadTrack) {
    if (auto Lock = TryModel(); Lock.owns_lock()) {
      // A copy, because the name may change once the lock is let go for the primary map.
      const std::string InUse = TrackMapFile;
      if (!InUse.empty() && View().OpenDialogFileName != InUse) {
        if (View().Primary) Lock.unlock();
        FHooks.LoadTrack(View(), InUse);
        // Remembered whatever the load returned, so the same file is not loaded again at each
        // show.
        View().OpenDialogFileName = InUse;
      }
    }
  }
  if (QAction* A = Menu.Item("mnuVsP1")) A->setVisible(Checked("mnuDisplayTypeVsBestSplits"));
  // Moves a floating window once, at its first show; later shows leave it where the user put it. A
  // zero in either coordinate counts as no stored place.
  if (!parentWidget() && RestoreLeft != 0 && RestoreTop != 0 && !FFirstShowDone) move(RestoreLeft, RestoreTop);
  FFirstShowDone = true;
  ApplyWindowAlpha();
  FormResize();
}

// ---- Events ----------------------------------------------------------------

void TfrmCarTracker::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Resize events that come before FormCreate has finished are passed over, as the view may still
  // be replaced there.
  if (FCreated) {
    MarkResizing();
    FormResize();
  }
}

void TfrmCarTracker::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  if (FHooks.MoveClocks) FHooks.MoveClocks();
}

void TfrmCarTracker::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // A docked window whose tab is not the active one is not laid out yet.
  if (TTabSheet* Sheet = DockSheetOf(*this)) {
    (void)Sheet;
    // The show event comes again when the tab is chosen, and FormShow then works with the real
    // size.
    if (!isVisibleTo(window())) return;
  }
  FormShow();
}

bool TfrmCarTracker::eventFilter(QObject* Watched, QEvent* Event) {
  // Commands are asked first and labels second. An event either of them takes does not reach the
  // map handling below, so a click on a label does not start a map drag as well.
  if (CommandEventFilter(Watched, Event)) return true;
  if (LabelEvent(Watched, Event)) return true;
  if (Watched == txtCarsInPit && Event->type() == QEvent::MouseButtonDblClick) {
    TextToClipboard(txtCarsInPit);
    return true;
  }
  // Docked, the map draws into the main window's map image: its popup
  // opens there as on its own image.
  if (Watched == TargetImage && TargetImage != imgWTrack && Event->type() == QEvent::ContextMenu) {
    ppmMenu.popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
    return true;
  }
  if (Watched == TargetImage || Watched == imgWTrack) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
        MapMousePress(*static_cast<QMouseEvent*>(Event));
        break;
      case QEvent::MouseMove:
        MapMouseMoveEvent(*static_cast<QMouseEvent*>(Event));
        break;
      case QEvent::MouseButtonRelease:
        MapMouseRelease(*static_cast<QMouseEvent*>(Event));
        break;
      case QEvent::KeyPress:
        imgWTrackKeyDown(*static_cast<QKeyEvent*>(Event));
        break;
      case QEvent::Resize:
        // A change of the own image starts the resize pause; one of a borrowed image does not do
        // so here.
        if (Watched == imgWTrack) MarkResizing();
        break;
      default:
        break;
    }
  }
  // The map handlers above do not swallow the event, so the image still gets its normal mouse and
  // key handling.
  return QWidget::eventFilter(Watched, Event);
}

void TfrmCarTracker::TextToClipboard(QLabel* Sender) {
  if (Sender != txtCarsInPit && Sender != txtLappedCars && Sender != txtAnnouncements) return;
  QApplication::clipboard()->setText(Sender->text());
}

namespace {
TMapKeys KeysOf(Qt::KeyboardModifiers M) {
  return TMapKeys{bool(M & Qt::ShiftModifier), bool(M & Qt::ControlModifier), bool(M & Qt::AltModifier)};
}
}  // namespace

void TfrmCarTracker::MapMousePress(QMouseEvent& Event) {
  const QPoint P = Event.position().toPoint();
  // Other buttons are passed on as not left, leaving it to MapMouseDown what they do.
  MapMouseDown(View(), Mouse, Event.button() == Qt::LeftButton, P.x(), P.y());
}

void TfrmCarTracker::MapMouseMoveEvent(QMouseEvent& Event) {
  const QPoint P = Event.position().toPoint();
  const TMapMoveResult R =
      MapMouseMove(View(), Mouse, KeysOf(Event.modifiers()), P.x(), P.y(), TargetImage->width(), TargetImage->height());
  if (R.DrawTrack) {
    // The drag is drawn at once if the model is free; a missed lock just skips this step of the
    // movement.
    if (auto Lock = TryModel(); Lock.owns_lock())
      Renderer().DrawTrackMap(nullptr, 0, 0, TargetImage->width(), TargetImage->height());
    ShowAnalysisMessages();
  }
}

void TfrmCarTracker::MapMouseRelease(QMouseEvent& Event) {
  const QPoint P = Event.position().toPoint();
  const TMapUpResult R = MapMouseUp(View(), Mouse, KeysOf(Event.modifiers()), P.x(), P.y());
  if (R.SaveTrackDefinition && FHooks.SaveTrackDefinition) FHooks.SaveTrackDefinition();
  // The fit comes before FormResize, which draws the track with the view as it stands then.
  if (R.Refit) FitMapToView(View(), TargetImage->width(), TargetImage->height());
  if (R.Resize) FormResize();
  // Comes last, so the map is up to date behind the message.
  if (R.GpsReadOut && FHooks.ShowMessage) FHooks.ShowMessage(*R.GpsReadOut);
}

void TfrmCarTracker::imgWTrackKeyDown(QKeyEvent& Event) {
  // Drops the other modifier bits, such as the one for the keypad, so the exact comparisons below
  // still match.
  const Qt::KeyboardModifiers M = Event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  const bool Ctrl = M == Qt::ControlModifier, Alt = M == Qt::AltModifier,
             CtrlAlt = M == (Qt::ControlModifier | Qt::AltModifier);
  // Changes the check without running the item's handler; the next refresh reads it through
  // ApplyOptions.
  auto Toggle = [this](const char* Name) { SetChecked(Name, !Checked(Name)); };
  if (CtrlAlt && Event.key() == Qt::Key_G) {
    Toggle("mnuGPSAllCars");
  } else if (Ctrl && Event.key() == Qt::Key_H) {
    // Goes through the item's own command, and not while the item is disabled.
    if (QAction* A = Menu.Item("mnuHideCar"); A && A->isEnabled()) A->trigger();
  } else if (Ctrl && Event.key() == Qt::Key_S) {
    // Triggered rather than toggled, so UpdateMenuItems runs as it does for a click in the menu.
    if (QAction* A = Menu.Item("mnuSideBySide")) A->trigger();
  } else if (Alt && Event.key() == Qt::Key_G) {
    Toggle("mnuGPS");
  } else if (Alt && Event.key() == Qt::Key_T) {
    Toggle("mnuHighlightTeamCars");
  }
}
