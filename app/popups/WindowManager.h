#pragma once
// The window manager "frmWindowManager": a scaled picture of the whole
// desktop, every monitor a numbered grey rectangle and every visible
// floating window of the program a live thumbnail at its scaled place.
// Dragging a thumbnail moves its window, a double click switches the window
// between full screen and normal borders, the "Windows" menu brings one
// forward and cascades, stacks or centres them all. Moves set top-level
// geometry: X11 honours it; a Wayland compositor refuses it, so the
// commands say so instead (Refusal).
//
// The steps that pause between moves (full screen, the thumbnail's
// blinking) run from timers; a new one waits until the last has ended.

#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "app/layout/DesktopPicture.h"

class IUserPrompts;
class QAction;
class QLabel;
#include <QMenu>
class QTimer;

class TfrmWindowManager : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmWindowManager(IUserPrompts* Prompts, QWidget* Parent = nullptr);

  QLabel* imgDesktop = nullptr;
  QMenu* mnuWindows = nullptr;
  QAction* mnuRefreshDisplay = nullptr;
  QTimer* tmrRefreshDisplay = nullptr;
  double Scale = 0;
  QPoint StartPosition, EndPosition;
  // The monitors in desktop pixels (default: the screens' geometry).
  std::function<std::vector<TScreenRect>()> Monitors;
  // Says why a move cannot be made (no moves under Wayland).
  std::function<void(const std::string& Text)> Refusal;

  void RefreshDisplay();
  // The windows the picture shows and the arrangements move, in the
  // application's order, the window manager left out.
  std::vector<QWidget*> Windows() const;
  // The thumbnail slots (the first ThumbCount() in use).
  const std::vector<QLabel*>& Slots() const { return FSlots; }
  int ThumbCount() const { return FUsed; }
  QWidget* WindowOfSlot(const QLabel& Slot) const;
  // The slot in use that shows W (none: nullptr).
  QLabel* SlotOfWindow(const QWidget& W) const;
  // The popup menu a right click on the slot opens: its window's own, else
  // that of the window's first grid or image that has one (none: none).
  QMenu* PopupMenuOfSlot(const QLabel& Slot) const;
  // The popup menu the last press on a thumbnail gave the picture.
  QMenu* PopupMenu() const { return FPopup; }

  void MoveBy(QLabel& Slot, QPoint Delta);
  void ToggleFullScreenMode(QLabel& Slot);
  void SelectWIndow(const QString& Caption);
  void mnuCascadeWindowsClick();
  void mnuStackWindowsClick();
  void mnuCenterWindowsClick();
  void mnuRestoreMinimizedClick();
  void mnuRefreshDisplayClick();
  // True while a full-screen switch or a blink is under way.
  bool Busy() const { return FBusy; }

 protected:
  void showEvent(QShowEvent* Event) override;
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool CanMove();
  TScreenRect Desktop() const;
  void MoveWindow(QWidget& W, int32_t Left, int32_t Top);
  // Moves the windows to the places the arrangement gives them.
  void Arrange(const std::function<std::vector<TScreenRect>(const std::vector<TScreenRect>&, const TScreenRect&)>& How,
               bool Raise);
  // Runs Steps one after the other, Pause ms apart, from the event loop.
  void RunSteps(std::vector<std::function<void()>> Steps, int Pause);

  // The "Windows" menu gets an item for the window unless one bears its name.
  void ListWindow(const QWidget& W);
  // Lists the windows that stay listed while hidden (SetShownBy).
  void ListShownByWindows();
  // Opens the picture's popup menu at a global point.
  void ShowPopup(const QPoint& Global);

  IUserPrompts* FPrompts;
  std::vector<QLabel*> FSlots;
  QPointer<QMenu> FPopup;
  int FUsed = 0;
  bool FBusy = false;
};
