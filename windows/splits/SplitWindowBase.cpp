/*
 * Gives the split windows their common shell: a string grid filling the window, its popup menu and
 * shortcuts, shared menu items, sizing on the screen and the refresh flag. A derived window hands
 * in traits, menu rows and a first column count, then sets its own Refresh and MenuClick, as TF1
 * does. Rebuild leaves its flag in FNextRefresh around FormShow, and the derived refresh picks it
 * up with TakeRefresh. Mouse events of the grid's viewport pass through eventFilter to the virtual
 * click methods.
 */
#include "windows/splits/SplitWindowBase.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/prompts/UserPrompts.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StringGrid.h"
#include "windows/splits/SplitGridViews.h"

TAnalysisWindow::TTraits TSplitWindowBase::FamilyTraits(const std::string& FormName, const std::string& Caption) {
  TTraits T;
  T.FormName = FormName;
  T.Caption = Caption;
  T.HasClassMenu = true;
  T.WritesClassChecks = true;
  T.ClassAllItem = mnu::AllClasses;
  T.RatingsSection = "BestSplits";
  T.CopyWithSectionAliases = true;
  T.LoadKeepsFloatingVisibility = true;
  T.FormStateSettings = true;
  T.SizeGridFromFont = true;
  return T;
}

// The base gets a copy of Hooks and FHooks the moved original; bases are initialised before
// members, so the copy is made first. FontChanged is only stored here and calls the derived
// SetColumnWidths when it runs.
TSplitWindowBase::TSplitWindowBase(TTraits Traits, TAnalysisHooks Hooks, TSplitHooks Own, int Cols,
                                   const std::vector<TMenuRow>& Rows, std::string CopyImageItem)
    : TAnalysisWindow(std::move(Traits), Hooks),
      FHooks(std::move(Hooks)),
      FOwn(std::move(Own)),
      FCopyImageItem(std::move(CopyImageItem)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  sgdResults = new TStringGrid(this);
  sgdResults->setObjectName("sgdResults");
  sgdResults->SetColCount(Cols);
  sgdResults->SetRowCount(2);
  sgdResults->SetFixedCols(5);
  sgdResults->SetGridLineWidth(0);
  Layout->addWidget(sgdResults);
  SetGrip(*sgdResults);
  SetGrid(*sgdResults);
  SetMenuRows(Rows);
  AttachPopupMenu(*sgdResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  FontChanged = [this](const QFont&) {
    sgdResults->SetDefaultRowHeight(QFontMetrics(sgdResults->font()).height() + 2);
    SetColumnWidths();
  };
  sgdResults->Viewport()->installEventFilter(this);
  resize(800, 400);
}

void TSplitWindowBase::Rebuild(bool Refresh) {
  FNextRefresh = Refresh;
  FormShow();
  // Cleared even if nothing took it, so a later FormShow from elsewhere counts as a plain show.
  FNextRefresh = false;
}

void TSplitWindowBase::ResizeOnScreen(QSize Size) {
  const QScreen* Screen = screen() ? screen() : QGuiApplication::primaryScreen();
  if (Screen) {
    const QRect Free = Screen->availableGeometry();
    // The frame (title bar, borders) around the client area.
    const int FrameW = std::max(0, frameGeometry().width() - width());
    const int FrameH = std::max(0, frameGeometry().height() - height());
    // Limits the client area so that the frame fits too: 1920 free pixels and a 16 pixel frame
    // leave 1904.
    Size = Size.boundedTo(QSize(Free.width() - FrameW, Free.height() - FrameH));
    resize(Size);
    // Moved back onto the screen only once the window manager has framed it:
    // before, the frame's place is the client's, and a move would put the
    // frame where the client was (a title bar lower at every start).
    if (!isVisible() || frameGeometry() == geometry()) return;
    QRect Frame = frameGeometry();
    // Right and bottom come first, left and top last, so if the frame is still too large its top
    // left corner stays on the screen.
    if (Frame.right() > Free.right()) Frame.moveRight(Free.right());
    if (Frame.bottom() > Free.bottom()) Frame.moveBottom(Free.bottom());
    if (Frame.left() < Free.left()) Frame.moveLeft(Free.left());
    if (Frame.top() < Free.top()) Frame.moveTop(Free.top());
    if (Frame.topLeft() != frameGeometry().topLeft()) move(Frame.topLeft());
    return;
  }
  resize(Size);
}

bool TSplitWindowBase::TakeRefresh() {
  const bool R = FNextRefresh;
  FNextRefresh = false;
  return R;
}

// Returns false for an unknown item so that the caller can handle it. The copy-as-picture item has
// a name given by each window, hence the member in the chain.
bool TSplitWindowBase::CommonMenuItem(const std::string& Item) {
  if (Item == "mnuRefresh") Rebuild(true);
  else if (Item == "mnuSetFont") SetFont(*sgdResults);
  else if (Item == "mnuPrint") mnuPrintClick(sgdResults, nullptr, LiveDecimals());
  else if (Item == "mnuSaveCSV") SaveCSV(sgdResults, nullptr);
  else if (Item == "mnuCopytoClipboard") CopyToClipboard(sgdResults, nullptr, false, LiveDecimals());
  else if (Item == FCopyImageItem) ::CopyToClipboard(sgdResults, FHooks.Prompts);
  else if (Item == "mnuClose") mnuCloseClick();
  else return false;
  return true;
}

void TSplitWindowBase::TakeMainColour() {
  // Without the hook the last colour stays in use.
  if (FOwn.MainColor) FWindowColor = FOwn.MainColor();
  ::TakeMainColour(*this, *sgdResults, FWindowColor);
}

void TSplitWindowBase::ReportFailure(const std::exception& E) {
  // The failure shows in the main caption; the group's next member runs.
  if (FOwn.MainCaption) FOwn.MainCaption("Error: Update " + Traits().FormName + " - " + E.what());
}

bool TSplitWindowBase::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == sgdResults->Viewport()) {
    RouteGridMouse(
        *sgdResults, Event, [this](int32_t Col, int32_t Row) { sgdResultsMouseUp(Col, Row); },
        [this] { sgdResultsDblClick(); });
  }
  // The grid's mouse handling doesn't consume the event; the base still decides on it.
  return TAnalysisWindow::eventFilter(Watched, Event);
}

void TSplitWindowBase::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // Spontaneous shows come from the window system, such as restoring a minimised window, and need
  // no new fill.
  if (!Event->spontaneous()) Rebuild(false);
}
