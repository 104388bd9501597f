#pragma once
// The linear gap map window, "Linear Map" (form "frmLinearMap"): the field
// round the centre car as a line of time gaps, drawn by the map core's
// scene into the image imgGapMap, steered by its popup menu ppmMenu. A
// 127 x 336 tool window that docks into the main window's page controls,
// the dock host and the right side panel, redraws every 200 ms while shown
// (and when the program's crossing refresh calls RefreshDisplay), and keeps
// its settings in the section "frmLinearMap". The program makes one at
// start-up (hidden).
//
//   auto* W = new TfrmLinearMap(Hooks);
//   W->LoadSettings(MainSettings);
//   W->show();

#include <QFont>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPolygonF>
#include <QRect>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"
#include "windows/maps/core/LinearMapScene.h"

class IniFile;
class IUserPrompts;
class TDockSite;

// The six colours the map takes from the primary track map.
struct TLinearMapMapColors {
  TColor Leader = 0, Slow = 0, Top6 = 0, NonTop6 = 0, ProjP1 = 0, Bump = 0;
};

// What the painter keeps from one picture to the next: the one shape
// polygon and the laid-out texts of the font (car numbers repeat every draw).
struct TLinearMapPaintCache {
  QPolygonF Shape;
  QFont Font;
  QHash<QString, QStaticText> Texts;
};

// The picture of a scene: drawn into the image (resized to the scene, ARGB32
// premultiplied, reused), antialiased.
void PaintLinearMapScene(const TLinearMapScene& Scene, const QFont& Font, int32_t EdgeWidth, QImage& Image,
                         TLinearMapPaintCache& Cache);

class TfrmLinearMap : public QWidget {
 public:
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    // The dock site a saved "DockSite" names: "pgMain", "pgPageControl",
    // "pnlRightSide", else the master site.
    std::function<TDockSite*(const std::string& DockSite)> Site;
    // The right side panel's width (0 hides it).
    std::function<void(int Width)> SetRightSideWidth;
    std::function<int()> RightSideWidth;
    std::function<bool()> DockingLocked;
    // The primary track map's colours; none while there is no primary map.
    std::function<std::optional<TLinearMapMapColors>()> PrimaryMapColors;
    std::function<TLinearMapSettings()> Settings;
    std::function<void(TColor)> SetTeamCarColor;
    std::function<QRect()> Desktop;             // default: DesktopRect()
    std::function<QStringList()> Arguments;     // the command line's parameters, without the program
    std::function<TDateTime()> Clock;           // default: the computer's clock
    std::function<std::string()> SettingsFile;  // the file LoadSettings and SaveSettings open without an ini
  };

  explicit TfrmLinearMap(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmLinearMap() override;

  QWidget* imgGapMap = nullptr;  // the picture control
  QMenu ppmMenu;
  TBuiltMenu Menu;
  QTimer tmrRefreshDisplay;
  QRect WindowPosition;

  // The window's own values (the scene's fields) and those it copies.
  TLinearMapFields Fields;
  TColor clTop6 = 0, clNonTop6 = 0, clProjP1 = 0, clBump = 0;
  std::vector<THitZone> HitZones;

  QAction* Item(const std::string& Name) const { return Menu.Item(Name); }
  bool Checked(const std::string& Name) const;
  TLinearMapOptions Options() const;
  // The last scene drawn and its picture.
  const TLinearMapScene& Scene() const { return FScene; }
  const QImage& Picture() const { return FBuffer; }

  // A click on an item of ppmMenu (its check already changed).
  void MenuClick(const std::string& Name);
  void LoadSettings(IniFile& Ini);
  void SaveSettings(IniFile& Ini);
  // Without an ini: the hooks' settings file, written at the end of a save.
  void LoadSettings();
  void SaveSettings();
  void toggleMenuItem(QAction* Sender);
  void Undock();
  void RefreshDisplay();
  void imgGapMapMouseDown(Qt::MouseButton Button, int X, int Y);
  void setCustomScale();
  void AddTimeRange();
  void ClearCustomRanges() { Fields.CustomTimeRanges.clear(); }
  void mnuPassAroundClick();
  void mnuSetCarTransparencyClick();
  void setSectorstoAverageforClosingSpeed();

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void CopyMapColors();
  void ApplyWindowStyle();
  void AskColor(TColor& Color);
  void SetFontColor();

  class TGapImage;
  THooks FHooks;
  TLinearMapScene FScene;
  QImage FBuffer;
  TLinearMapPaintCache FPaint;
  bool FMenuBusy = false;
  bool FDetached = false;
};

// The popup menu's rows, in menu order.
const std::vector<TMenuRow>& LinearMapMenuRows();
