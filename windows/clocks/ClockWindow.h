#pragma once
// The clock window: one big value in one label, refreshed ten times a
// second from the session (the faces of windows/clocks/core), any number of
// copies, each with its own settings section "Clock_" + its tag; its popup
// menu sets the type, the targets of the countdowns, the penalty and the
// guaranteed green time, the colour stages, the look and the link that
// keeps it beside the primary track map.
//
// The window is a thin view: the tick copies what its type reads under the
// model's read guard, the face function computes the label, and the window
// paints it.

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"
#include "windows/clocks/core/ClockFaces.h"

class IniFile;
class IUserPrompts;
class QMenu;

// The clock's popup menu (the type items and the commands).
const std::vector<TMenuRow>& ClockMenuRows();

class TfrmCustomWindow : public QWidget {
 public:
  // The image the primary map draws on: its client origin on the screen and
  // whether its parent and all its ancestors are visible.
  struct TMapImage {
    QPoint Origin;
    bool Shown = false;
  };
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    // None while there is no primary map.
    std::function<std::optional<TMapImage>()> MapImage;
    // Where a clock saved as docked goes: the primary map window when it is
    // visible, else the main window's map panel (null: stays floating).
    std::function<QWidget*()> DockParent;
    // The dock site under a screen point where a dragged clock may be
    // dropped (the primary map's window or the main window's map panel);
    // null where there is none or while docking is locked.
    std::function<QWidget*(const QPoint& Global)> DockSiteAt;
    std::function<std::string()> SettingsBase;
    std::function<std::string()> ExecutableIni;
    std::function<TClockSettings()> Settings;
    std::function<TColor()> TeamCarColor;
    // "Set Average Laptime": the main window's "OverRide Average Laptime".
    std::function<void()> OverrideAverageLap;
  };

  TfrmCustomWindow(int32_t Tag, THooks Hooks);
  ~TfrmCustomWindow() override;

  QLabel* labClock = nullptr;
  QTimer* tmrDisplay = nullptr;
  QMenu* ppmMenu = nullptr;
  TBuiltMenu Menu;
  TClockState State;
  int32_t FittedHeight = 0;
  int32_t RelativeX = 0, RelativeY = 0;
  TColor WFNTBColor = kClockWhite, CFNTBColor = kClockWhite;
  // How the label's texts are measured (the label's font at a size); a
  // test may replace it.
  TTextMeasure Measure;

  int32_t Tag() const;
  void SetTag(int32_t Tag);
  std::string Section() const { return "Clock_" + std::to_string(Tag()); }
  // The checked type; none while only a hidden type was unchecked.
  std::optional<TClockType> CheckedType() const;
  QAction* TypeItem(TClockType Type) const;

  // ---- The tick -------------------------------------------------------------
  void tmrDisplayTimer();

  // ---- Settings ---------------------------------------------------------------
  // With no Ini the settings file is opened (and, for a save, written).
  void LoadSettings(const IniFile* Ini, const std::string& FileName);
  void SaveSettings(IniFile* Ini, const std::string& FileName);
  void FormCreate();

  // ---- Commands -----------------------------------------------------------------
  void SetClockType(QAction* Sender);
  void SetCountdownToClock();
  void SetCountDownFromClock();
  void SetPenaltyClock();
  void setGuaranteedGreenTime();
  void SetDuration();
  void SetNumberofStages();
  void SetFont();
  void SetColor();
  void SetTitle();
  void SetTransparency();
  void ToggleHideBorders();
  void SetDefaultClock();
  void mnuUnDockClick();
  // A drag that ended on a dock site: the clock sits there, borderless.
  void FormEndDock(QWidget& Site, const QPoint& Global);
  void mnuLinktoTrackMapClick();
  void mnuExitClick();
  // A shift-click: the current type's command again.
  void RerunTypeCommand();

  // ---- The map link -----------------------------------------------------------
  void MoveWithTrackMap();
  void TakeMapOffset();
  QPoint ClientOrigin() const;
  bool Linked() const;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Check(TClockType Type);
  bool Checked(const char* Item) const;
  void SetChecked(const char* Item, bool On);
  void SetLabelColors(TColor Background, TColor Text);
  TColor LabelBackground() const { return FBackground; }
  TColor LabelTextColor() const { return FTextColor; }
  void ApplyBorder(bool Hidden);
  void KeepOnDesktop();
  void StartPenalty();
  void FollowMap();
  TSessionInfo LiveSessionCopy() const;
  std::string ChosenSettingsFile() const;
  std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default);
  void WriteLook(IniFile& Ini, const std::string& Section);

  struct TOverflowKey {
    std::string Text;
    std::string Family;
    int32_t Points = 0;
    QSize Client;
    bool operator==(const TOverflowKey&) const = default;
  };
  std::optional<std::pair<TOverflowKey, int32_t>> FOverflow;  // the last overflow fit
  bool FColorsSet = false;
  THooks H;
  TColor FBackground = kClockWhite;
  TColor FTextColor = kClockBlack;
  bool FCreating = true;   // the constructor runs
  bool FShowing = false;   // the show handler runs
  bool FUserMove = false;     // the user drags the window by its label
  bool FProgramMove = false;  // the window moves itself
  std::optional<QPoint> FOwnTarget;  // where it moved itself last
  bool FFollowPending = false;       // the next tick follows the map once more
  bool FDragged = false;  // the user dragged since the press
  QPoint FDragStart;
  QPoint FWindowStart;
};
