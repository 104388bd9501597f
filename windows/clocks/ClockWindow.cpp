/*
 * Runs a small clock window whose text, colours and font size are worked out anew about every 100
 * ms. The constructor builds the label, the popup menu and a one-shot timer; each tick copies its
 * inputs from the model under a read guard, has ClockFace turn them and State into a face, fits
 * the font and starts the timer again. Menu commands ask the user for values, put them into State
 * and mostly end in SaveSettings. The checked type item of the menu is the only record of which
 * clock is shown. Showing starts the timer and hiding stops it. The window can float or be docked
 * in a parent, and it can follow the track map at a stored offset.
 */
#include "windows/clocks/ClockWindow.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtText.h"
#include "windows/frame/core/FrameCore.h"

namespace {

using T = TClockType;

// Removes only the first ampersand, the mark of the menu's access key: "&Font" gives "Font", and
// the escaped pair in "A && B" gives "A & B".
std::string Plain(const QString& Caption) {
  QString C = Caption;
  const int Amp = C.indexOf('&');
  if (Amp >= 0) C.remove(Amp, 1);
  return C.toStdString();
}


// The clock's label keeps its last drawing: the large glyphs of a clock
// are drawn as outlines, which costs more than a frame's worth of work at
// ten repaints a second, while the text changes at most once a second for
// most types. The drawing is made again when the text, the font, the
// colours, the alignment or the size change.
class TClockText : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Builds a key from everything the drawing depends on and redraws the pixmap only when the key
  // differs from the last one; any other repaint just copies the pixmap.
  void paintEvent(QPaintEvent*) override {
    const qreal Ratio = devicePixelRatioF();
    const TKey Key{text(), font().toString(), palette().color(QPalette::Window).rgba(),
                   palette().color(QPalette::WindowText).rgba(), size(), static_cast<int>(alignment()), wordWrap(),
                   Ratio};
    // The null test covers the first paint, when there is no pixmap to copy yet.
    if (!(Key == FKey) || FDrawn.isNull()) {
      // The pixmap is sized in device pixels and then told its ratio, so the drawing below can go
      // on using widget coordinates. A 668 x 180 label at ratio 2 gets 1336 x 720 / 2 = 360 rows
      // of pixels and stays sharp.
      FDrawn = QPixmap(size() * Ratio);
      FDrawn.setDevicePixelRatio(Ratio);
      FDrawn.fill(palette().color(QPalette::Window));
      QPainter Text(&FDrawn);
      Text.setFont(font());
      Text.setPen(palette().color(QPalette::WindowText));
      Text.drawText(contentsRect(), static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
      FKey = Key;
    }
    QPainter P(this);
    P.drawPixmap(0, 0, FDrawn);
  }

 private:
  // Whatever paintEvent reads must have a member here. A property that is drawn but not compared
  // would leave the old drawing on the screen after it changes.
  struct TKey {
    QString Text;
    QString Font;
    QRgb Background = 0, Foreground = 0;
    QSize Size;
    int Alignment = 0;
    bool Wrap = false;
    qreal Ratio = 1;
    bool operator==(const TKey&) const = default;
  };
  TKey FKey;
  QPixmap FDrawn;
};

// Session times count in units of 1/(1000 * TimeFactor) second, and a factor of 0 is taken as 1.
// With factor 10, 25000 units are 25000 / 1000 / 10 = 2.5 seconds.
double UnitsToSeconds(double Time, int32_t TimeFactor) { return Time / 1000.0 / (TimeFactor == 0 ? 1 : TimeFactor); }

}  // namespace

// The rows are built once, on the first call, and the reference stays valid for the rest of the
// program. The names are the keys by which the constructor's click handler and Menu.Item find an
// item, so a renamed row must be renamed there too.
const std::vector<TMenuRow>& ClockMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    R.push_back({.Name = "mnuType", .Caption = "Type", .SubMenu = true});
    // A type's Component serves as its menu name and also as its key in the settings, so changing
    // one loses the choice users have saved.
    for (const TClockTypeItem& I : ClockTypeItems())
      R.push_back({.Parent = "mnuType",
                   .Name = I.Component,
                   .Caption = I.Caption,
                   .Hint = I.Hint,
                   .Checkable = true,
                   .RadioGroup = 1,
                   .Checked = I.Type == T::TimeOfDay,
                   .Visible = !I.Hidden,
                   .Enabled = !I.Disabled});
    // Shorthand for plain commands. Those made invisible here are shown later by state:
    // "mnuUnDock" when the window has a parent, "mnuSetAverageLaptime" when SetClockType finds
    // TeamLapsToGo checked.
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "", bool Visible = true) {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key, .Visible = Visible});
    };
    Cmd("mnuTitle", "Title");
    Cmd("mnuFont", "Font");
    Cmd("mnuColor", "Color");
    Cmd("mnuTransparency", "Transparency");
    R.push_back({.Name = "mnuHideBorders", .Caption = "Hide Borders", .ShortCut = "Esc", .Checkable = true});
    Cmd("mnuSetDefault", "Set Default Clock");
    Cmd("mnuUnDock", "UnDock", "", false);
    R.push_back({.Name = "mnuLinktoTrackMap", .Caption = "Link to TrackMap", .Checkable = true});
    Cmd("mnuSetAverageLaptime", "Set Average Laptime", "", false);
    R.push_back({.Name = "mnuIncludeTypeLabel", .Caption = "Include Type Label", .Checkable = true});
    // Starts disabled; the click handler enables it according to the check of
    // "mnuIncludeTypeLabel".
    R.push_back({.Name = "mnuLabelLocation", .Caption = "Label Location", .Enabled = false, .SubMenu = true});
    const char* Locations[][2] = {{"mnuLabelTopLeft", "Top Left"},       {"mnuLabelTopRight", "Top Right"},
                                  {"mnuLabelBottomLeft", "Bottom Left"}, {"mnuLabelBottomRight", "Bottom Right"},
                                  {"mnuLabelLeft", "Left"},              {"mnuLabelRight", "Right"},
                                  {"mnuLabelAbove", "Above"},            {"mnuLabelBelow", "Below"}};
    for (const auto& L : Locations)
      R.push_back({.Parent = "mnuLabelLocation", .Name = L[0], .Caption = L[1], .Checkable = true, .RadioGroup = 2});
    R.push_back({.Name = "mnuColorStages", .Caption = "Color Stages", .SubMenu = true});
    R.push_back({.Parent = "mnuColorStages", .Name = "mnuSetNumberofStages", .Caption = "Set # of Stages"});
    Cmd("mnuExit", "Exit");
    return R;
  }();
  return Rows;
}

// The hooks may be left empty, and each one is tested before it is called. The label must exist
// before the colours, the menu and Measure, which all use it, and the menu before FormCreate,
// which looks its items up.
TfrmCustomWindow::TfrmCustomWindow(int32_t Tag, THooks Hooks)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), H(std::move(Hooks)) {
  setObjectName("frmCustomWindow");
  setWindowTitle("Clock");
  // Closing the window only hides it; the object stays alive with its State and can be shown
  // again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  SetTag(Tag);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  labClock = new TClockText("00:00:00", this);
  labClock->setObjectName("labClock");
  labClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  labClock->setAutoFillBackground(true);
  // The label's size hint grows with the font, and the font is fitted to the label. Ignoring the
  // hint breaks that circle and lets the user make the window smaller than its text.
  labClock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  QFont F("Tahoma");
  // A font set in pixels reports a point size of -1 until a fit gives it points; the overflow fit
  // in the tick tests for that.
  F.setPixelSize(200);
  labClock->setFont(F);
  Layout->addWidget(labClock);
  labClock->installEventFilter(this);
  SetLabelColors(kClockWhite, kClockBlack);
  tmrDisplay = new QTimer(this);
  tmrDisplay->setObjectName("tmrDisplay");
  // One shot, started again at the end of the tick: a slow tick delays the next one instead of
  // piling up, and a failed tick leaves the clock at rest.
  tmrDisplay->setSingleShot(true);
  tmrDisplay->setInterval(100);
  connect(tmrDisplay, &QTimer::timeout, this, [this] { tmrDisplayTimer(); });
  ppmMenu = new QMenu(this);
  ppmMenu->setObjectName("ppmMenu");
  Menu = BuildPopupMenu(*ppmMenu, ClockMenuRows(), this);
  AttachPopupMenu(*this, *ppmMenu);
  AttachPopupMenu(*labClock, *ppmMenu);
  AddMenuShortcuts(*this, Menu);
  // Type items are handled first and return; the remaining names are compared one by one. Types
  // that need a value from the user have their own command, the others go through SetClockType.
  ConnectMenuItems(*this, Menu, [this](const std::string& Name) {
    QAction* A = Menu.Item(Name);
    TClockType Type;
    if (ClockTypeOfComponent(Name, Type)) {
      switch (Type) {
        case T::CountdownTo:
          SetCountdownToClock();
          break;
        case T::CountDownFrom:
          SetCountDownFromClock();
          break;
        case T::PenaltyClock:
          SetPenaltyClock();
          break;
        case T::GuaranteedGreenTime:
          setGuaranteedGreenTime();
          break;
        case T::SessionTime:
          Check(Type);  // only checked, nothing saved
          break;
        default:
          SetClockType(A);
      }
      return;
    }
    if (Name == "mnuTitle") SetTitle();
    if (Name == "mnuFont") SetFont();
    if (Name == "mnuColor") SetColor();
    if (Name == "mnuTransparency") SetTransparency();
    if (Name == "mnuHideBorders") ToggleHideBorders();
    if (Name == "mnuSetDefault") SetDefaultClock();
    if (Name == "mnuUnDock") mnuUnDockClick();
    if (Name == "mnuLinktoTrackMap") mnuLinktoTrackMapClick();
    if (Name == "mnuSetAverageLaptime" && H.OverrideAverageLap) H.OverrideAverageLap();
    if (Name == "mnuIncludeTypeLabel")
      if (QAction* L = Menu.Item("mnuLabelLocation")) L->setEnabled(Checked("mnuIncludeTypeLabel"));
    if (Name == "mnuSetNumberofStages") SetNumberofStages();
    if (Name == "mnuExit") mnuExitClick();
  });
  // Gives the fitting functions the size of a text in the label's font at a trial point size. It
  // reads the font on each call, so a newly chosen family counts at once; sizes below 1 are raised
  // because Qt rejects them.
  Measure = [this](int32_t Points, const std::string& Text) {
    QFont Font = labClock->font();
    Font.setPointSize(std::max(1, Points));
    const QFontMetrics M(Font);
    return TTextSize{M.horizontalAdvance(Q(Text)), M.height()};
  };
  FormCreate();
  resize(668, 180);
  // Cleared last: while it is set, SaveSettings writes nothing but the "Display" flag.
  FCreating = false;
}

TfrmCustomWindow::~TfrmCustomWindow() = default;

// The tag is kept as a dynamic property of the widget, which reads as 0 when it was never set.
int32_t TfrmCustomWindow::Tag() const { return property("Tag").toInt(); }
void TfrmCustomWindow::SetTag(int32_t Tag) { setProperty("Tag", Tag); }

QAction* TfrmCustomWindow::TypeItem(TClockType Type) const { return Menu.Item(ClockTypeItem(Type).Component); }

// Returns the first checked item in the order of ClockTypeItems, or nothing. An empty result
// compares unequal to every type, and where a type is required the callers fall back to TimeOfDay.
std::optional<TClockType> TfrmCustomWindow::CheckedType() const {
  for (const TClockTypeItem& I : ClockTypeItems())
    if (QAction* A = Menu.Item(I.Component); A && A->isChecked()) return I.Type;
  return std::nullopt;
}

// An item that the menu lacks counts as unchecked.
bool TfrmCustomWindow::Checked(const char* Item) const {
  QAction* A = Menu.Item(Item);
  return A && A->isChecked();
}

void TfrmCustomWindow::SetChecked(const char* Item, bool On) {
  if (QAction* A = Menu.Item(Item)) A->setChecked(On);
}

void TfrmCustomWindow::Check(TClockType Type) {
  if (QAction* A = TypeItem(Type)) A->setChecked(true);
}

bool TfrmCustomWindow::Linked() const { return Checked("mnuLinktoTrackMap"); }

// Called from the tick, so unchanged colours return early and leave the palette alone. FColorsSet
// lets the first call through even when the colours equal the members' initial values.
// State.ClockColor is left as it is: callers that change the user's own colour set it themselves.
void TfrmCustomWindow::SetLabelColors(TColor Background, TColor Text) {
  if (Background == FBackground && Text == FTextColor && FColorsSet) return;
  FColorsSet = true;
  FBackground = Background;
  FTextColor = Text;
  QPalette P = labClock->palette();
  P.setColor(QPalette::Window, ToQColor(Background));
  P.setColor(QPalette::WindowText, ToQColor(Text));
  labClock->setPalette(P);
}

// Returns a copy and releases the guard on return, so a command can keep a prompt open without
// holding up the model.
TSessionInfo TfrmCustomWindow::LiveSessionCopy() const {
  TModelReadGuard Guard;
  return Guard.View().LiveSession();
}

// Without a prompts object the default comes back, as if the user had accepted it; the commands
// then run on without a question.
std::string TfrmCustomWindow::InputBox(const std::string& Caption, const std::string& Prompt,
                                       const std::string& Default) {
  return H.Prompts ? H.Prompts->InputBox(Caption, Prompt, Default) : Default;
}

// ---- The tick ------------------------------------------------------------------

void TfrmCustomWindow::tmrDisplayTimer() {
  tmrDisplay->stop();
  // A failure below ends the tick with the timer stopped until the window
  // is shown again (or a command starts it).
  try {
    // MoveWithTrackMap asked for a second follow, because the map may have been laid out only
    // after the first one.
    if (FFollowPending) {
      FFollowPending = false;
      FollowMap();
    }
    // The map link: shown and hidden with the map image's ancestors.
    if (Linked() && H.MapImage)
      if (const std::optional<TMapImage> M = H.MapImage()) {
        // Hiding here runs hideEvent, which stops the timer, but the end of this tick starts it
        // again. That is what lets a linked clock keep looking at the map while hidden and come
        // back with it.
        if (M->Shown != isVisible()) setVisible(M->Shown);
      }
    const std::optional<TClockType> Type = CheckedType();
    // The first fit of the font.
    const QRect Client = labClock->contentsRect();
    // Runs when the label's height differs from the one last fitted, which resizeEvent forces by
    // zeroing FittedHeight. Docked clocks and the wrapped ManufacturerPoints text keep their font
    // size here.
    if (Type != T::ManufacturerPoints && !parentWidget() && labClock->height() != FittedHeight) {
      const int32_t Size = FirstFitFontSize(Measure, FontSample(Type.value_or(T::TimeOfDay), labClock->text().toStdString()),
                                            Client.width(), Client.height());
      QFont F = labClock->font();
      F.setPointSize(std::max(1, Size));
      labClock->setFont(F);
      FittedHeight = labClock->height();
    }
    if (Type) {
      TClockInputs In;
      {
        // The guard covers only the copying. ClockFace and all the widget work below run on the
        // copy, after the model is free again; the Settings hook, however, is called inside the
        // guard and should stay quick.
        TModelReadGuard Guard;
        In = CopyClockInputs(Guard.View(), *Type, H.Settings ? H.Settings() : TClockSettings());
      }
      // State carries what ClockFace needs to know about the window, so these two are brought up
      // to date before each call.
      State.WindowColor = FromQColor(palette().color(QPalette::Window));
      State.HideBorders = Checked("mnuHideBorders");
      TClockLabel L{labClock->text().toStdString(), FBackground, FTextColor};
      const TClockFace F = ClockFace(*Type, In, State, L);
      // Each part of the face is optional, and an empty one leaves the caption, colour or text as
      // it stands.
      if (F.Caption) setWindowTitle(Q(*F.Caption));
      if (F.Background || F.TextColor) SetLabelColors(F.Background.value_or(FBackground), F.TextColor.value_or(FTextColor));
      if (F.Text) {
        if (*Type == T::Weather) {
          // The new weather text is measured before it is set and the font is shrunk when it is
          // wider than the label, so a long text is not first shown cut off.
          const int32_t W = Measure(labClock->font().pointSize(), *F.Text).Width;
          if (W > Client.width()) {
            QFont Font = labClock->font();
            Font.setPointSize(std::max(1, WeatherFontSize(Measure, *F.Text, Client.width(), Font.pointSize())));
            labClock->setFont(Font);
          }
        }
        if (labClock->text() != Q(*F.Text)) labClock->setText(Q(*F.Text));
      }
    }
    // The overflow fit. Its size depends only on the text, the font's face
    // and the label's size: the last one found is kept for them.
    const std::string Shown = labClock->text().toStdString();
    // A font still measured in pixels reports -1 points and is passed over until it has been given
    // a point size.
    if (Type != T::ManufacturerPoints && labClock->font().pointSize() > 0) {
      // The key holds the current point size. After a text was shrunk from 60 to 40 points, the
      // next tick has a new key with 40, measures once more and, when the text now fits, keeps 40;
      // from then on the stored result is used.
      const TOverflowKey Key{Shown, labClock->font().family().toStdString(), labClock->font().pointSize(), Client.size()};
      if (!(FOverflow && FOverflow->first == Key)) {
        int32_t Size = Key.Points;
        // Five pixels are kept free: a text 664 wide in a label 668 wide counts as too wide, since
        // 664 + 5 = 669.
        if (Measure(Key.Points, Shown).Width + 5 > labClock->width())
          Size = std::max(1, OverflowFontSize(Measure, Shown, Client.width(), Client.height()));
        FOverflow = std::make_pair(Key, Size);
      }
      if (FOverflow->second != labClock->font().pointSize()) {
        QFont F = labClock->font();
        F.setPointSize(FOverflow->second);
        labClock->setFont(F);
      }
    }
  } catch (...) {
    return;
  }
  // Reached only when nothing threw.
  tmrDisplay->start();
  KeepOnDesktop();
}

// Pulls a floating window back inside the rectangle around all screens. A docked one is placed by
// its parent's coordinates and is left alone.
void TfrmCustomWindow::KeepOnDesktop() {
  if (parentWidget()) return;
  QRect Desktop;
  // This is one bounding rectangle, so an empty corner beside a smaller screen counts as part of
  // the desktop.
  for (QScreen* S : QGuiApplication::screens()) Desktop = Desktop.united(S->geometry());
  if (Desktop.isEmpty()) return;
  QRect R = frameGeometry();
  QPoint P = pos();
  // QRect::right is the last column inside. On a desktop 1920 wide it is 1919, and a frame whose
  // right edge is at 2000 moves 81 pixels to the left.
  if (R.right() > Desktop.right()) P.rx() -= R.right() - Desktop.right();
  // Tests the left edge after the shift above and comes last, so a window wider than the desktop
  // ends with its left edge visible. The top edge is treated the same way.
  if (R.left() + (P.x() - pos().x()) < Desktop.left()) P.rx() = Desktop.left();
  if (R.bottom() > Desktop.bottom()) P.ry() -= R.bottom() - Desktop.bottom();
  if (R.top() + (P.y() - pos().y()) < Desktop.top()) P.ry() = Desktop.top();
  if (P == pos()) return;
  // Marks the move as the program's own, so moveEvent does not take a new map offset from it.
  FProgramMove = true;
  move(P);
  FProgramMove = false;
}

// ---- Window events ---------------------------------------------------------------

void TfrmCustomWindow::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FShowing = true;
  // The command makes sense only with a parent, and docking may have changed since the window was
  // last shown.
  if (QAction* U = Menu.Item("mnuUnDock")) U->setVisible(parentWidget() != nullptr);
  tmrDisplay->start();
  FShowing = false;
}

void TfrmCustomWindow::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  tmrDisplay->stop();
  // A penalty that waits for the green starts when its window hides.
  if (State.PenaltyWaiting) StartPenalty();
}

void TfrmCustomWindow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // No laid-out label has height 0, so the next tick fits the font again even when only the width
  // changed.
  FittedHeight = 0;
}

void TfrmCustomWindow::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  // The user dragged the clock: the offset to the map is taken anew; the
  // program's own moves keep it.
  // (A platform may report the program's own move later: it is known by
  // the place it was sent to.)
  if (FOwnTarget && ClientOrigin() == *FOwnTarget) {
    // The target is used up by one match; a later move by the user to the same spot counts as a
    // drag again.
    FOwnTarget.reset();
    return;
  }
  // A drag by the window's frame does not pass through mouseMoveEvent and so has no FUserMove. It
  // is recognised as a move of the active window that the program did not make.
  if (FUserMove || (!FProgramMove && isActiveWindow())) TakeMapOffset();
}

void TfrmCustomWindow::mouseDoubleClickEvent(QMouseEvent* Event) {
  QWidget::mouseDoubleClickEvent(Event);
  ToggleHideBorders();
}

void TfrmCustomWindow::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) {
    // Both starting points are kept in screen coordinates, because positions relative to the
    // window would shift with the window as it is dragged.
    FDragStart = Event->globalPosition().toPoint();
    FWindowStart = pos();
    FDragged = false;
  }
  QWidget::mousePressEvent(Event);
}

void TfrmCustomWindow::mouseMoveEvent(QMouseEvent* Event) {
  if ((Event->buttons() & Qt::LeftButton) && !parentWidget()) {
    // Set only around the move, so that moveEvent takes the new map offset from this drag.
    FUserMove = true;
    FDragged = true;
    // Computed from the start of the drag and not from the last step, so no error adds up. With
    // the window at (100, 100), a press at (150, 120) and the mouse now at (170, 125), it goes to
    // (120, 105).
    move(FWindowStart + Event->globalPosition().toPoint() - FDragStart);
    FUserMove = false;
  }
  QWidget::mouseMoveEvent(Event);
}

void TfrmCustomWindow::mouseReleaseEvent(QMouseEvent* Event) {
  QWidget::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  if (FDragged) {
    FDragged = false;
    const QPoint At = Event->globalPosition().toPoint();
    // A drag that ends over a dock site docks the window there; without the hook or a site the
    // window stays where it was dropped.
    if (QWidget* Site = H.DockSiteAt && !parentWidget() ? H.DockSiteAt(At) : nullptr) FormEndDock(*Site, At);
    return;
  }
  // Reached only when the button came up without a drag: a click with Shift asks for the checked
  // type's value again.
  if (Event->modifiers() & Qt::ShiftModifier) RerunTypeCommand();
}

bool TfrmCustomWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == labClock) {
    switch (Event->type()) {
      case QEvent::MouseButtonDblClick:
        // Handled here and consumed. Passed on, the event would reach the window's own
        // double-click handler, which would toggle the borders back.
        ToggleHideBorders();
        return true;
      case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(Event));
        return false;
      case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(Event));
        return false;
      case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(Event));
        return false;
      default:
        break;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// ---- The map link ------------------------------------------------------------------

// The client area's origin on the screen (a floating window's geometry is
// its client area's).
QPoint TfrmCustomWindow::ClientOrigin() const { return parentWidget() ? mapToGlobal(QPoint(0, 0)) : geometry().topLeft(); }

// Stores the map's origin less the clock's, the exact reverse of what FollowMap computes. Without
// a map image the old offset is kept.
void TfrmCustomWindow::TakeMapOffset() {
  if (!H.MapImage) return;
  const std::optional<TMapImage> M = H.MapImage();
  if (!M) return;
  const QPoint C = ClientOrigin();
  RelativeX = M->Origin.x() - C.x();
  RelativeY = M->Origin.y() - C.y();
}

void TfrmCustomWindow::MoveWithTrackMap() {
  FollowMap();
  // A map that was just docked or shown is laid out from the event loop:
  // the clock's next tick follows it once more.
  FFollowPending = true;
}

// Puts the clock back at its offset from the map. With the map at (500, 300) and the clock at
// (450, 320) the offset is (50, -20); when the map moves to (600, 300), the clock goes to (550,
// 320).
void TfrmCustomWindow::FollowMap() {
  if (!Linked() || !H.MapImage) return;
  const std::optional<TMapImage> M = H.MapImage();
  if (!M) return;
  // The client origin goes to the map image's origin less the offset.
  const QPoint Target = M->Origin - QPoint(RelativeX, RelativeY);
  const QPoint C = ClientOrigin();
  // Besides saving a move, this keeps FOwnTarget from being set for a move event that would never
  // come.
  if (Target == C) return;
  FProgramMove = true;
  // Must be set before the move: the event may arrive at once or only after FProgramMove has been
  // cleared.
  FOwnTarget = Target;
  // A docked clock's position is relative to its parent, so it is shifted by the difference of two
  // screen points instead of being set to the target.
  if (parentWidget())
    move(pos() + Target - C);
  else
    setGeometry(QRect(Target, size()));
  FProgramMove = false;
}

// Taking the offset as it is now means that linking does not make the clock jump.
void TfrmCustomWindow::mnuLinktoTrackMapClick() { TakeMapOffset(); }

// ---- Settings ---------------------------------------------------------------------

void TfrmCustomWindow::FormCreate() {
  // Types marked hidden are also unchecked, so that the window does not start with a type the user
  // cannot see in the menu.
  for (const TClockTypeItem& I : ClockTypeItems()) {
    if (!I.Hidden) continue;
    if (QAction* A = Menu.Item(I.Component)) {
      A->setVisible(false);
      A->setChecked(false);
      if (I.Disabled) A->setEnabled(false);
    }
  }
}

std::string TfrmCustomWindow::ChosenSettingsFile() const {
  return AnalysisSettingsFile("", H.SettingsBase ? H.SettingsBase() : "", H.ExecutableIni ? H.ExecutableIni() : "",
                              [](const std::string& F) { return std::filesystem::exists(F); });
}

// Fills the window from its own section, or from the "Clock" defaults when it has none. Reads take
// the present value as their default, so a missing key mostly leaves things as they are.
void TfrmCustomWindow::LoadSettings(const IniFile* Given, const std::string& FileName) {
  // Holds the file opened here for the whole method; Ini refers either to it or to the caller's
  // file.
  std::optional<IniFile> Own;
  if (!Given) Own.emplace(FileName.empty() ? ChosenSettingsFile() : FileName);
  const IniFile& Ini = Given ? *Given : *Own;
  const std::string Sec = Section();
  // Reads only the font's family. Its size is not stored, because the tick fits it to the window.
  const auto ReadLook = [&](const std::string& S) {
    const QRect G = geometry();
    const int32_t Top = Ini.ReadInteger(S, "Top", G.y());
    const int32_t Left = Ini.ReadInteger(S, "Left", G.x());
    const int32_t Width = Ini.ReadInteger(S, "Width", G.width());
    const int32_t Height = Ini.ReadInteger(S, "Height", G.height());
    // Restoring the place is the program's move; the map offset read from the settings must
    // survive it.
    FProgramMove = true;
    setGeometry(Left, Top, std::max(1, Width), std::max(1, Height));
    FProgramMove = false;
    QFont F = labClock->font();
    F.setFamily(Q(Ini.ReadString(S, "Font", labClock->font().family().toStdString())));
    labClock->setFont(F);
  };
  // Only sets checks and never clears one: it relies on the types being one radio group, in which
  // checking an item releases the one checked before.
  const auto ReadTypes = [&](const std::string& S) {
    for (const TClockTypeItem& I : ClockTypeItems())
      if (QAction* A = Menu.Item(I.Component); A && Ini.ReadBool(S, I.Component, A->isChecked())) A->setChecked(true);
  };
  if (Ini.SectionExists(Sec)) {
    // Docking comes before ReadLook, because the stored Top and Left of a docked clock are
    // coordinates in its parent.
    if (Ini.ReadBool(Sec, "Docked", false))
      if (QWidget* P = H.DockParent ? H.DockParent() : nullptr) {
        // Qt hides a widget when its parent changes, hence the show that follows.
        setParent(P);
        show();
      }
    RelativeX = Ini.ReadInteger(Sec, "RelativeX", x());
    RelativeY = Ini.ReadInteger(Sec, "RelativeY", y());
    ReadLook(Sec);
    State.ClockColor = static_cast<TColor>(Ini.ReadInteger(Sec, "Color", static_cast<int32_t>(FBackground)));
    const TColor Text = static_cast<TColor>(Ini.ReadInteger(Sec, "FontColor", static_cast<int32_t>(FTextColor)));
    // Both colours default to the clock colour read two lines above, so the order matters;
    // SaveSettings leaves the key out when the colours are equal.
    WFNTBColor = static_cast<TColor>(Ini.ReadInteger(Sec, "WFNTB", static_cast<int32_t>(State.ClockColor)));
    CFNTBColor = static_cast<TColor>(Ini.ReadInteger(Sec, "CFNTB", static_cast<int32_t>(State.ClockColor)));
    const TColor Background = ContrastColor(Text, State.ClockColor);
    State.ClockColor = Background;
    SetLabelColors(Background, Text);
    // The settings hold the opacity as 0 to 255 and Qt wants 0 to 1. Adding 0.5 rounds before the
    // cast: 0.5 * 255 + 0.5 = 128. The clamp catches values out of range in the file.
    setWindowOpacity(std::clamp(Ini.ReadInteger(Sec, "AlphaValue", static_cast<int32_t>(windowOpacity() * 255 + 0.5)), 0, 255) /
                     255.0);
    setWindowTitle(Q(Ini.ReadString(Sec, "Title", windowTitle().toStdString())));
    ReadTypes(Sec);
    SetChecked("mnuHideBorders", Ini.ReadBool(Sec, "HideBorder", false));
  } else {
    ReadLook("Clock");
    State.ClockColor = static_cast<TColor>(Ini.ReadInteger("Clock", "Color", static_cast<int32_t>(FBackground)));
    WFNTBColor = static_cast<TColor>(Ini.ReadInteger("Clock", "WFNTB", static_cast<int32_t>(State.ClockColor)));
    CFNTBColor = static_cast<TColor>(Ini.ReadInteger("Clock", "CFNTB", static_cast<int32_t>(State.ClockColor)));
    TColor Background = State.ClockColor;
    TColor Text = static_cast<TColor>(Ini.ReadInteger("Clock", "FontColor", static_cast<int32_t>(FTextColor)));
    // Text in the colour of its background could not be read, so black on white replaces the pair.
    if (Background == Text) {
      Background = State.ClockColor = kClockWhite;
      Text = kClockBlack;
    }
    SetLabelColors(Background, Text);
    setWindowOpacity(
        std::clamp(Ini.ReadInteger("Clock", "AlphaValue", static_cast<int32_t>(windowOpacity() * 255 + 0.5)), 0, 255) /
        255.0);
    setWindowTitle(Q(Ini.ReadString("Clock", "Title", windowTitle().toStdString())));
    ReadTypes("Clock");
    // A defaults section can name a countdown but holds no target for it, so the matching command
    // asks for one now.
    const std::optional<TClockType> Type = CheckedType();
    if (Type == T::CountdownTo) SetCountdownToClock();
    if (Type == T::CountDownFrom) SetCountDownFromClock();
    if (Type == T::PenaltyClock) SetPenaltyClock();
    SetChecked("mnuHideBorders", Ini.ReadBool("Clock", "HideBorder", false));
  }
  // The window's own colour is the label's.
  QPalette P = palette();
  P.setColor(QPalette::Window, ToQColor(FBackground));
  setPalette(P);
  // The stages always come from the clock's own section.
  State.Stages.assign(static_cast<size_t>(std::max(0, Ini.ReadInteger(Sec, "Stages", 0))), TStages());
  for (size_t I = 0; I < State.Stages.size(); ++I) {
    // The keys count from 0, while the prompts of SetNumberofStages show the stages from 1. Only
    // as many are read as "Stages" says, so keys left over from a longer list do no harm.
    const std::string K = "Stage_" + std::to_string(I);
    State.Stages[I].Time = Ini.ReadFloat(Sec, K + "_Time", State.Stages[I].Time);
    State.Stages[I].Color = static_cast<TColor>(Ini.ReadInteger(Sec, K + "_Color", static_cast<int32_t>(State.Stages[I].Color)));
  }
  // Needs the check restored above, since the border follows it.
  ApplyBorder(Checked("mnuHideBorders"));
  KeepOnDesktop();
  // The type's colours and captions, saved at once into the main settings file.
  SetClockType(nullptr);
}

// Shared by the clock's own section and the "Clock" defaults, and the counterpart of the reads in
// LoadSettings. The geometry is that of the client area, which setGeometry takes back on loading,
// with or without a border.
void TfrmCustomWindow::WriteLook(IniFile& Ini, const std::string& S) {
  Ini.WriteString(S, "Font", labClock->font().family().toStdString());
  Ini.WriteInteger(S, "Color", static_cast<int32_t>(State.ClockColor));
  Ini.WriteInteger(S, "FontColor", static_cast<int32_t>(FTextColor));
  const QRect G = geometry();
  Ini.WriteInteger(S, "Top", G.y());
  Ini.WriteInteger(S, "Left", G.x());
  Ini.WriteInteger(S, "Width", G.width());
  Ini.WriteInteger(S, "Height", G.height());
  Ini.WriteInteger(S, "AlphaValue", static_cast<int32_t>(windowOpacity() * 255 + 0.5));
  Ini.WriteString(S, "Title", windowTitle().toStdString());
}

// Writes into the caller's file when one is given, otherwise into a file it opens itself. Errors
// are swallowed, so a failed write does not break the command that led here.
void TfrmCustomWindow::SaveSettings(IniFile* Given, const std::string& FileName) {
  try {
    // Without a settings file of the program there is nothing to write to.
    if (!Given && FileName.empty() && !H.SettingsBase) return;
    std::optional<IniFile> Own;
    if (!Given) Own.emplace(FileName.empty() ? (H.SettingsBase ? H.SettingsBase() : std::string("korvane")) + ".ini" : FileName);
    IniFile& Ini = Given ? *Given : *Own;
    const std::string Sec = Section();
    // While the window is being built or shown, its fields may not hold the loaded values yet;
    // only the visibility is written then, and the stored look stays untouched.
    if (FCreating || FShowing) {
      Ini.WriteBool(Sec, "Display", isVisible());
    } else {
      const std::optional<TClockType> Type = CheckedType();
      if (Type && IsCountdownType(*Type)) {
        // Countdowns are moments of one session: not kept.
        Ini.EraseSection(Sec);
      } else {
        Ini.WriteBool(Sec, "Docked", parentWidget() != nullptr);
        Ini.WriteBool(Sec, "HideBorder", Checked("mnuHideBorders"));
        WriteLook(Ini, Sec);
        // The offset is measured now so that it belongs to the geometry just written.
        TakeMapOffset();
        Ini.WriteInteger(Sec, "RelativeX", RelativeX);
        Ini.WriteInteger(Sec, "RelativeY", RelativeY);
        // A colour equal to the clock colour is stored as a missing key, which LoadSettings reads
        // back as the clock colour.
        for (const auto& [Key, Color] : {std::pair{"WFNTB", WFNTBColor}, std::pair{"CFNTB", CFNTBColor}}) {
          if (Color != State.ClockColor)
            Ini.WriteInteger(Sec, Key, static_cast<int32_t>(Color));
          else
            Ini.DeleteKey(Sec, Key);
        }
        for (const TClockTypeItem& I : ClockTypeItems()) Ini.WriteBool(Sec, I.Component, Checked(I.Component));
      }
      if (State.Stages.empty()) {
        Ini.DeleteKey(Sec, "Stages");
      } else {
        Ini.WriteInteger(Sec, "Stages", static_cast<int32_t>(State.Stages.size()));
        for (size_t I = 0; I < State.Stages.size(); ++I) {
          const std::string K = "Stage_" + std::to_string(I);
          Ini.WriteFloat(Sec, K + "_Time", State.Stages[I].Time);
          Ini.WriteInteger(Sec, K + "_Color", static_cast<int32_t>(State.Stages[I].Color));
        }
      }
    }
    // Only a file opened here is flushed; a caller that passed its own file writes it out itself.
    if (Own) Own->UpdateFile();
  } catch (...) {
  }
}

// Stores the look, the type and the border as the start for clocks without a section of their own.
// Color stages are not among the defaults.
void TfrmCustomWindow::SetDefaultClock() {
  IniFile Ini(ChosenSettingsFile());
  WriteLook(Ini, "Clock");
  for (const TClockTypeItem& I : ClockTypeItems()) Ini.WriteBool("Clock", I.Component, Checked(I.Component));
  Ini.WriteBool("Clock", "HideBorder", Checked("mnuHideBorders"));
  Ini.UpdateFile();
}

// Does nothing for a docked window, which has no frame, or when the frame is already as asked.
void TfrmCustomWindow::ApplyBorder(bool Hidden) {
  if (parentWidget()) return;
  const bool Frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
  if (Frameless == Hidden) return;
  const bool WasVisible = isVisible();
  // Changing the flag hides the window and may shift it, so the client geometry and the visibility
  // are noted first and restored afterwards.
  const QRect Client = geometry();
  setWindowFlag(Qt::FramelessWindowHint, Hidden);
  setGeometry(Client);
  if (WasVisible) show();
}

// ---- Commands -------------------------------------------------------------------------

void TfrmCustomWindow::SetClockType(QAction* Sender) {
  // Undoes the wrapped, centred layout that ManufacturerPoints sets below, before the new type is
  // applied.
  labClock->setWordWrap(false);
  labClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A null sender, as passed by LoadSettings, applies the checked type again without replacing a
  // loaded title by the menu caption.
  if (Sender) {
    Sender->setChecked(true);
    setWindowTitle(Q(Plain(Sender->text())));
  }
  const std::optional<TClockType> Type = CheckedType();
  // The session and the car number are copied before the switch, so no guard is held while a case
  // opens a prompt.
  const TSessionInfo Live = LiveSessionCopy();
  const std::string Number = [] {
    TModelReadGuard Guard;
    return Guard.View().TeamCar().Number;
  }();
  switch (Type.value_or(T::TimeOfDay)) {
    // The flag colours go to the label only. State.ClockColor keeps the background the user chose,
    // and that is what WriteLook saves.
    case T::GreenTime:
      SetLabelColors(kClockLime, kClockBlack);
      break;
    case T::RedTime:
      SetLabelColors(kClockRed, kClockWhite);
      break;
    case T::YellowTime:
      SetLabelColors(kClockYellow, kClockBlack);
      break;
    case T::TeamLapsToGo:
    case T::TeamCurrentTotalLaps:
      SetLabelColors(H.TeamCarColor ? H.TeamCarColor() : FBackground, FTextColor);
      break;
    case T::ManufacturerPoints:
      labClock->setWordWrap(true);
      labClock->setAlignment(Qt::AlignCenter);
      break;
    case T::MostImproved:
      setWindowTitle("Most Improved");
      break;
    case T::Fueling:
      setWindowTitle("Fueling");
      break;
    case T::PitTimer:
      setWindowTitle(Q("Pit Lane Timer for Car #" + Number));
      break;
    case T::PitLaunchTimer:
      setWindowTitle(Q("Leave Pit Box Timer for Car #" + Number));
      // Asks when the item itself was clicked or no minimum has been given yet, so applying the
      // type again does not repeat the questions.
      if (Sender == TypeItem(T::PitLaunchTimer) || State.MinimumPitTime == 0) {
        try {
          const int32_t Tf = Live.TimeFactor == 0 ? 1 : Live.TimeFactor;
          const std::string Min = InputBox("Minimum REQUIRED Pit Stop Time", "Enter Minimum Required Pit Stop Time",
                                           FormatSeconds(UnitsToSeconds(State.MinimumPitTime, Tf), true, 3));
          // Answers become milliseconds and then session units: 90 seconds are 90000 ms, or 900000
          // units with factor 10. If the second question fails, the first answer stays.
          State.MinimumPitTime = TimeTextToMs(Min) * Tf;
          const std::string Box = InputBox("Pit Box To Pit Out Time", "Pit Box To Pit Out Time",
                                           FormatSeconds(UnitsToSeconds(State.BoxToOutTime, Tf), true, 3));
          State.BoxToOutTime = TimeTextToMs(Box) * Tf;
        } catch (...) {
        }
      }
      // Set after the prompts, because the caption contains their answers.
      setWindowTitle(Q(PitLaunchCaption(Number, State.MinimumPitTime, State.BoxToOutTime, Live.TimeFactor)));
      break;
    default:
      // The three to-go types count towards the session's length; when the session has none, the
      // user is asked, but only on a click and not while settings load.
      if (Live.SessionDuration == 0 && Sender &&
          (Sender == TypeItem(T::TimeToGo) || Sender == TypeItem(T::LapsToGo) || Sender == TypeItem(T::TTGatSF)))
        SetDuration();
  }
  if (QAction* A = Menu.Item("mnuSetAverageLaptime")) A->setVisible(Type == T::TeamLapsToGo);
  SaveSettings(nullptr, "");
}

void TfrmCustomWindow::SetDuration() {
  const TSessionInfo Live = LiveSessionCopy();
  const std::string Answer = InputBox("Session Duration", "Enter Session Duration (h:mm:ss)",
                                      FormatSeconds(Live.SessionDuration, true, 3));
  int32_t Ms = 0;
  const double Seconds = TimeTextToSeconds(Answer);
  // Zero seconds can mean a typed zero or an unreadable text. The second parser tells them apart:
  // a real zero is stored, an unreadable answer leaves the duration unchanged.
  if (Seconds == 0 && !TryTimeTextToMs(Answer, LocaleDecimalSeparator(), Ms)) return;
  // Taken only after the prompt has closed. The value goes into the live session itself, so
  // everything that reads the session sees it, not just this clock.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LiveSession.SessionDuration = Seconds;
}

void TfrmCustomWindow::SetCountdownToClock() {
  Check(T::CountdownTo);
  const TSessionInfo Live = LiveSessionCopy();
  // On first use the session's present time of day is offered as the target.
  if (State.TargetTime == 0 && !Live.TimeOfDay.empty()) {
    TDateTime V = 0;
    State.TargetTime = ReadTimeOfDay(WithoutStars(Live.TimeOfDay), V) ? V : 0;
  }
  const std::string Answer = InputBox("Countdown to..", "Set Target time. Include AM/PM for TOD versus ElapsedTime.",
                                      FormatDateTime("h:nn:ss", State.TargetTime));
  setWindowTitle(Q("Countdown to " + Answer));
  // A capital A, P or M makes the answer a time of day. "10:30:00" has none and is an elapsed
  // time, giving BaseTime 37800000 ms and TargetTime 0; "2:15 PM" sets TargetTime, with BaseTime
  // at -1.
  if (Answer.find_first_of("APM") == std::string::npos) {
    State.TargetTime = 0;
    State.BaseTime = TimeTextToMs(Answer);
    SetTitle();
  } else {
    State.BaseTime = -1;
    // Read into a local first, so an unreadable answer keeps the earlier target.
    TDateTime V = 0;
    if (ReadTimeOfDay(Answer, V)) {
      State.TargetTime = V;
      SetTitle();
    } else if (H.Prompts) {
      H.Prompts->ShowMessage("Error setting Target Time, please re-enter");
    }
  }
  SaveSettings(nullptr, "");
}

void TfrmCustomWindow::SetCountDownFromClock() {
  Check(T::CountDownFrom);
  const TSessionInfo Live = LiveSessionCopy();
  TDateTime Now = 0;
  const bool NowOk = ReadTimeOfDay(WithoutStars(Live.TimeOfDay), Now);
  // TargetTime is shared by the countdown and penalty commands. If it is unset, it becomes the
  // present time, which makes the offered default zero; otherwise the time still left is offered.
  if (State.TargetTime == 0) {
    if (!NowOk) return;
    State.TargetTime = Now;
  }
  // Times of day are fractions of a day, so the difference is multiplied by 86400: 0.25 day is
  // 21600 seconds, or six hours.
  const std::string Default = NowOk ? FormatSeconds((State.TargetTime - Now) * 86400, false, 3) : "";
  const std::string Answer = InputBox("Countdown from..", "h:mm:ss", Default);
  TDateTime Span = 0;
  // The answer goes through milliseconds and back to text so that ReadTimeOfDay sees one fixed
  // format. At noon (0.5) an answer of half an hour adds 1/48 day and the target is 12:30.
  if (NowOk && ReadTimeOfDay(FormatSeconds(TimeTextToMs(Answer) / 1000.0, false, 3), Span)) {
    State.TargetTime = Now + Span;
    SetTitle();
  } else if (H.Prompts) {
    H.Prompts->ShowMessage("Error setting Countdown Clock, please re-enter");
  }
  SaveSettings(nullptr, "");
}

void TfrmCustomWindow::SetPenaltyClock() {
  Check(T::PenaltyClock);
  // A prompt runs an event loop of its own; with the timer running, ticks would go on changing the
  // label and the title behind it.
  tmrDisplay->stop();
  setWindowTitle("Penalty Clock - WAITING FOR GREEN");
  const TSessionInfo Live = LiveSessionCopy();
  std::string Default = PenaltyDefault(Live.SessionCode);
  if (State.TargetTime != 0) {
    TDateTime Now = 0;
    // Without a readable time of day the command ends here, the timer stopped.
    if (!ReadTimeOfDay(WithoutStars(Live.TimeOfDay), Now)) return;
    Default = FormatSeconds((State.TargetTime - Now) * 86400, false, 3);
  }
  const std::string Answer = InputBox("Penalty Clock", "h:mm:ss", Default);
  // The label shows the full penalty as typed while the clock waits.
  labClock->setText(Q(Answer));
  TDateTime Span = 0;
  if (ReadTimeOfDay(FormatSeconds(TimeTextToMs(Answer) / 1000.0, false, 3), Span)) {
    // The tick waits for the green flag (or the window's hiding).
    State.PenaltyTime = Span;
    State.PenaltyWaiting = true;
    // A window that is already hidden gets no further hide event to start the penalty, so it
    // starts here.
    if (!isVisible()) StartPenalty();
  } else if (H.Prompts) {
    H.Prompts->ShowMessage("Error setting Countdown Clock, please re-enter");
  }
  tmrDisplay->start();
}

void TfrmCustomWindow::StartPenalty() {
  // Cleared before the time is read, so the waiting ends even when the session has no readable
  // time of day.
  State.PenaltyWaiting = false;
  const std::string Tod = WithoutStars(LiveSessionCopy().TimeOfDay);
  TDateTime Now = 0;
  if (!ReadTimeOfDay(Tod, Now)) return;
  State.TargetTime = Now + State.PenaltyTime;
  setWindowTitle(Q("Penalty Clock - started at: " + Tod));
}

void TfrmCustomWindow::setGuaranteedGreenTime() {
  Check(T::GuaranteedGreenTime);
  tmrDisplay->start();
  const TSessionInfo Live = LiveSessionCopy();
  const int32_t Tf = Live.TimeFactor == 0 ? 1 : Live.TimeFactor;
  const double G = Live.GreenTime;
  if (G != 0) {
    // Under green, the time since the flag came out is added: 600 s of green, 4000 s elapsed and a
    // flag start at 3700 s give 600 + 4000 - 3700 = 900 s.
    const double Running =
        !Live.TrackStatus.empty() && Live.TrackStatus[0] == 'G' ? G + Live.ElapsedSeconds - Live.FlagStart : G;
    const std::string Answer = InputBox("Reset Green Time Start Point", "Enter the Current Green Time to calculate from.",
                                        FormatSeconds(Running, false, 3));
    int32_t Ms = 0;
    const double Seconds = TimeTextToSeconds(Answer);
    // A readable zero counts from the start; an unreadable answer falls back to the session's
    // green time. With factor 10, 600 seconds become 6000000 units.
    if (Seconds != 0 || TryTimeTextToMs(Answer, LocaleDecimalSeparator(), Ms))
      State.BaseTime = static_cast<int32_t>(Trunc(Seconds * 1000 * Tf));
    else
      State.BaseTime = static_cast<int32_t>(Trunc(G * 1000 * Tf));
  } else {
    State.BaseTime = 0;
  }
  const std::string Amount = InputBox("Guaranteed Green Time", "Enter amount of Guaranteed Green Time",
                                      FormatSeconds(UnitsToSeconds(State.GuaranteedGreen, Tf), false, 3));
  // Nothing is saved here: this amount and the base time live only in State and are gone when the
  // window object is.
  State.GuaranteedGreen = TimeTextToMs(Amount) * Tf;
  setWindowTitle(Q(GuaranteedGreenCaption(State.GuaranteedGreen, State.BaseTime, Tf)));
}

void TfrmCustomWindow::SetNumberofStages() {
  const std::string Answer = InputBox("Set Number of Color Stages", "Enter number of color stages to define.",
                                      std::to_string(State.Stages.size()));
  int32_t Count = 0;
  // A text that is no number, or a negative count, is reported and leaves the stages as they were.
  if (!TryStrToInt(Answer, Count) || Count < 0) {
    if (H.Prompts) H.Prompts->ShowMessage(StageCountMessage(Answer));
    return;
  }
  // Existing stages keep their time and colour: going from two to three adds one new stage at the
  // end, and a smaller count drops the last ones.
  State.Stages.resize(static_cast<size_t>(Count));
  for (size_t I = 0; I < State.Stages.size(); ++I) {
    TStages& S = State.Stages[I];
    const std::string Time = Trim(InputBox("Stage " + std::to_string(I + 1),
                                           "Enter time to change background color. Enter from lowest to hightest value.",
                                           FormatFixed(S.Time, 0) == FormatFixed(S.Time, 3) ? FormatFixed(S.Time, 0)
                                                                                           : FormatFixed(S.Time, 3)));
    double V = 0;
    // An unreadable time, like a cancelled colour dialog below, keeps the stage's present value.
    if (TryStrToFloat(Time, V)) S.Time = V;
    uint32_t Color = S.Color;
    if (H.Prompts && H.Prompts->ColorDialog(Color)) S.Color = Color;
  }
  SaveSettings(nullptr, "");
}

void TfrmCustomWindow::SetFont() {
  if (!H.Prompts) return;
  TFontChoice F;
  F.Name = labClock->font().family().toStdString();
  F.Size = labClock->font().pointSize();
  F.Color = FTextColor;
  if (!H.Prompts->FontDialog(F)) return;
  QFont Font(Q(F.Name));
  Font.setPointSize(std::max(1, F.Size));
  Font.setBold(F.Style & fsBold);
  Font.setItalic(F.Style & fsItalic);
  labClock->setFont(Font);
  // Here the text colour is the user's choice and the background gives way; SetColor does it the
  // other way round.
  const TColor Background = ContrastColor(F.Color, FBackground);
  State.ClockColor = Background;
  SetLabelColors(Background, F.Color);
  // The window sized to the text.
  const std::optional<TClockType> Type = CheckedType();
  const QFontMetrics M(Font);
  // Measured before the resize: the window's size less this rectangle is the margin around the
  // text, which the new size must keep.
  const QRect Client = labClock->contentsRect();
  const int32_t Hx = M.height();
  if (Type == T::ManufacturerPoints) {
    // One line of height for each of the session's values, and at least one, so an empty list does
    // not shrink the text area to nothing.
    const size_t Pairs = std::max<size_t>(1, LiveSessionCopy().Values.size());
    resize(width(), height() + Hx * static_cast<int32_t>(Pairs) - Client.height());
  } else {
    const int32_t W = M.horizontalAdvance(Q(FontSample(Type.value_or(T::TimeOfDay), labClock->text().toStdString())));
    // With window and label both 668 wide and a sample of 700, the new width is 668 + 700 - 668 +
    // 5 = 705. The resize also makes the next tick fit the font again.
    resize(width() + W - Client.width() + 5, height() + Hx - Client.height());
  }
  KeepOnDesktop();
  SaveSettings(nullptr, "");
}

void TfrmCustomWindow::SetColor() {
  uint32_t Color = State.ClockColor;
  if (!H.Prompts || !H.Prompts->ColorDialog(Color)) return;
  SetLabelColors(Color, ContrastColor(Color, FTextColor));
  State.ClockColor = Color;
  SaveSettings(nullptr, "");
}

void TfrmCustomWindow::SetTitle() {
  setWindowTitle(Q(InputBox("Title", "Title", windowTitle().toStdString())));
  SaveSettings(nullptr, "");
}

void TfrmCustomWindow::SetTransparency() {
  const std::string Answer = InputBox("Transparency", "Transparency (0-100%)",
                                      std::to_string(PercentOfOpacity(static_cast<int32_t>(windowOpacity() * 255 + 0.5))));
  const std::optional<int32_t> Opacity = OpacityOfPercent(Answer);
  // An answer that gives no opacity changes and saves nothing.
  if (!Opacity) return;
  setWindowOpacity(*Opacity / 255.0);
  SaveSettings(nullptr, "");
}

void TfrmCustomWindow::ToggleHideBorders() {
  QAction* A = Menu.Item("mnuHideBorders");
  if (!A) return;
  A->setChecked(!A->isChecked());
  ApplyBorder(A->isChecked());
  update();
}

void TfrmCustomWindow::mnuUnDockClick() {
  // The place on the screen must be taken while the window still has its parent, since the mapping
  // depends on it.
  const QRect Global(mapToGlobal(QPoint(0, 0)), size());
  // The flags are given again because a docked child lost its window flags. The new window has a
  // frame, which is why "mnuHideBorders" is unchecked next.
  setParent(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
  SetChecked("mnuHideBorders", false);
  setGeometry(Global);
  if (QAction* U = Menu.Item("mnuUnDock")) U->setVisible(false);
  show();
}

void TfrmCustomWindow::FormEndDock(QWidget& Site, const QPoint& Global) {
  const QSize Client = size();
  setParent(&Site);
  // Centres the clock on the drop point: a 668 x 180 clock dropped at (1000, 500) in the site gets
  // its corner at (1000 - 334, 500 - 90) = (666, 410).
  setGeometry(QRect(Site.mapFromGlobal(Global) - QPoint(Client.width() / 2, Client.height() / 2), Client));
  // A docked clock has no frame, and the check is made to agree with that.
  SetChecked("mnuHideBorders", true);
  show();
  if (QAction* U = Menu.Item("mnuUnDock")) U->setVisible(true);
}

void TfrmCustomWindow::mnuExitClick() {
  tmrDisplay->stop();
  // Closing only hides the window, so a penalty still waiting for the green starts through
  // hideEvent.
  close();
}

// Covers the types whose target or session length is asked for again on a click with Shift; for
// any other type the click does nothing.
void TfrmCustomWindow::RerunTypeCommand() {
  const std::optional<TClockType> Type = CheckedType();
  if (Type == T::CountdownTo) SetCountdownToClock();
  if (Type == T::CountDownFrom) SetCountDownFromClock();
  if (Type == T::PenaltyClock) SetPenaltyClock();
  if (Type == T::TimeToGo || Type == T::TTGatSF || Type == T::LapsToGo) SetDuration();
}
