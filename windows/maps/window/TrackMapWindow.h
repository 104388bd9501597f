#pragma once
// The track map window, "Track Map": shows the frames the map renderer draws
// (the cached track layer with the cars on it) in its own image imgWTrack or
// in the main window's map image, ten times a second by default. One class
// serves the primary map, the extra maps of "Add Map" ("Map_" + slot) and the
// three comparison maps ("BestLap", "BestSplits", "BestRollingLap").
//
//   TfrmCarTracker::THooks H;            // what the window needs of the program
//   auto* W = new TfrmCarTracker(H);
//   W->SetMapName("Map_0");              // names it, then runs its creation
//   W->LoadWindowSettings(Ini, "Map_0");
//
// The tick holds FeedBufferLock while it moves and draws the cars and lets
// go of it before the frame is shown. The rules it follows (pauses, flag
// files, ticker text, drawing order, settings keys, drags) are the map
// core's plain functions.

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"
#include "model/OrderRecords.h"
#include "windows/maps/TrackMapRenderer.h"
#include "windows/maps/core/MapCommands.h"
#include "windows/maps/core/MapMouse.h"
#include "windows/maps/core/MapWindowSettings.h"
#include "windows/maps/core/TrackMapData.h"

class IniFile;
class IUserPrompts;
class QPrinter;
class TDockSite;
class TPrintJob;
class TSVATimer;
class TTimerClock;

// The settings every map window shares (pit lane colour, default car colour ...).
extern TMapSharedSettings MapShared;

// The map window's popup menu as rows.
const std::vector<TMenuRow>& TrackMapMenuRows();
// The popup menu of a custom label on the map as rows.
const std::vector<TMenuRow>& TrackMapCustomLabelRows();
// The display items whose click runs UpdateMenuItems.
const std::vector<std::string>& TrackMapDisplayItems();
// The rows of the colour, font, number, car, track and window commands
// (part of TrackMapMenuRows).
const std::vector<TMenuRow>& TrackMapCommandRows();

class TfrmCarTracker : public QWidget {
 public:
  struct THooks {
    std::function<std::string()> DataFolder;  // ends with "/"
    // The dock site a saved "DockSite" names ("pgMain", "pgPageControl", else the master).
    std::function<TDockSite*(const std::string& Site)> Site;
    // The main window's map image (the primary map draws there while docked in its panel).
    std::function<QLabel*()> MainImage;
    std::function<bool()> DockingLocked;
    // The clocks linked to the map follow it when a map window moves.
    std::function<void()> MoveClocks;
    // The main window's announcement line.
    std::function<std::string()> Announcement;
    // Whether this window is the primary map, and whether a primary map exists.
    std::function<bool(const TfrmCarTracker&)> IsPrimary;
    std::function<bool()> PrimaryExists;
    std::function<QRect()> Desktop;
    // "Now" (TDateTime); default: the wall clock.
    std::function<TDateTime()> Clock;
    // The clock the display timer's periods run on (tests); null: steady.
    TTimerClock* TimerClock = nullptr;
    // An input box (the refresh interval); the answer, or Default when cancelled.
    std::function<std::string(const std::string& Caption, const std::string& Prompt, const std::string& Default)>
        InputBox;
    // A message box (the GPS read-out).
    std::function<void(const std::string& Text)> ShowMessage;
    // A map file's load: the primary map's after its settings were read, and
    // any window's at its show when the map in use is another than its own.
    std::function<void(TMapViewState& View, const std::string& MapFile)> LoadTrack;
    // The main window's "Hide Inactive" follows the map's.
    std::function<void(bool Checked)> HideInactiveChanged;
    // Writes the track definition file (a dropped temperature label).
    std::function<void()> SaveTrackDefinition;
  };

  explicit TfrmCarTracker(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmCarTracker() override;

  // ---- Components -------------------------------------------------------
  QLabel* imgWTrack = nullptr;
  QLabel* imgFlag = nullptr;
  QLabel* txtCarsInPit = nullptr;
  QLabel* txtLappedCars = nullptr;
  QLabel* txtAnnouncements = nullptr;
  QMenu ppmMenu;
  TBuiltMenu Menu;
  QMenu mnuCustomLabel;
  TBuiltMenu CustomLabelMenu;
  std::unique_ptr<TSVATimer> DisplayTimer;
  QTimer tmrUpdateCarsInPit;

  // ---- State -------------------------------------------------------------
  TMapViewState& View() { return *FView; }
  TTrackMapRenderer& Renderer() { return *FRenderer; }
  TMapWindowSettings Settings;
  TMapMouse Mouse;
  int32_t RefreshInterval = 100;
  double PlaybackSpeed = 1.0;
  std::string LastTrackStatus = "X";
  char16_t LastPitLaneState = u'X';
  QRect WindowPosition;
  int32_t RestoreLeft = 0, RestoreTop = 0;
  bool Comparison = false;  // a best-time map: its own timer never refreshes it
  // The image the frame goes to: imgWTrack, or the main window's map image.
  QLabel* TargetImage = nullptr;
  std::vector<QLabel*> MapLabels;
  std::vector<QLabel*> CustomLabelControls;
  int32_t DrawnCars = 0;  // cars the last tick drew
  double LastLockHoldMs = 0;  // how long the last tick held FeedBufferLock

  // ---- Creation and naming ----------------------------------------------
  // Names the window (its settings section) and runs the creation once.
  void SetMapName(const std::string& Name);
  void FormCreate();
  void FormShow();

  // ---- Settings -----------------------------------------------------------
  void LoadWindowSettings(const IniFile& Ini, const std::string& Section);
  // Writes the settings into Ini and saves the file; false (with Error) when
  // the file was not written.
  bool SaveWindowSettings(IniFile& Ini, std::string* Error = nullptr);

  // ---- Refresh ------------------------------------------------------------
  void DisplayTimerTimer();
  void refreshmap();
  void UpdateCarsInPit();
  void LoadFlagImages();
  void UpdateMenuItems(const std::string& Sender = "");
  // A floating map stays on top as its "Stay On Top" check says.
  void ApplyStayOnTop();
  // With a sender the interval is asked for; the caption and the timer follow.
  void mnuRefreshIntervalClick(bool WithSender);
  void SetPlaybackSpeed(double Speed);
  int32_t TimerInterval() const;

  // ---- Layout ------------------------------------------------------------
  void FormResize();
  void BuildMapLabels(int32_t Width = 0, int32_t Height = 0);
  // Draws into the window's own image (else into the main window's).
  void DrawIntoOwnImage(bool Own);
  bool DrawsIntoOwnImage() const { return TargetImage == imgWTrack; }
  // The map as it was drawn last (null before the first drawing).
  const QImage& Picture() const { return FTarget; }
  void MarkResizing();
  // Floats the window back to WindowPosition.
  void Undock();

  // ---- Mouse and keys (on imgWTrack or the main window's image) ----------
  void MapMousePress(QMouseEvent& Event);
  void MapMouseMoveEvent(QMouseEvent& Event);
  void MapMouseRelease(QMouseEvent& Event);
  void imgWTrackKeyDown(QKeyEvent& Event);

  // ---- Analysis displays and comparisons --------------------------------
  // The main settings the analysis displays follow; the main window gives them.
  struct TAnalysisMainSettings {
    int32_t ReportDigits = 4;               // "Reports" "Digits": caps the decimals of the label values
    bool UseAlternateSectionNames = false;  // the sections' aliases name the labels
  };
  std::function<TAnalysisMainSettings()> AnalysisMainSettings;
  // Hands the displays, before every render, the window's analysis options,
  // the compared cars and laps, whether it is docked, the main settings and
  // the window's own label controls (MapLabels).
  void ApplyAnalysisOptions();
  // Shows the messages the last render collected, with FeedBufferLock
  // released; a display that found a compared car invalid has unchecked
  // "Compare 2 cars", and the menu follows.
  void ShowAnalysisMessages();
  // "Compare 2 cars" (the click has flipped the check): checked, it asks
  // for both cars and names them in its caption; then the layer is drawn
  // afresh. The refresh timer stands still meanwhile.
  void mnuCompare2CarsClick();
  // "Compare 2 Laps" (a display type): asks for both cars and their laps,
  // then draws the layer again. The refresh timer stands still meanwhile.
  void Compare2Laps();
  // A new label control of the displays: on the target image, in front.
  QLabel* NewAnalysisLabel();
  // The layer drawn afresh at once (DropLayer: the cached one is thrown away
  // first), then the collected messages shown.
  void RedrawAnalysis(bool DropLayer);
  // ---- Labels, options and the printed page ------------------------------
  // What the label, option and print commands need of the program.
  struct TCommandHooks {
    IUserPrompts* Prompts = nullptr;
    // The main settings file (written) and the file the settings are read
    // from (the main one, or the executable's ".ini" when only that exists).
    std::function<std::string()> SettingsFile;
    std::function<std::string()> SettingsFileToRead;
    // A delta colour was chosen (0 "Delta R1" ... 4 "Delta G"): the program's
    // colour settings keep it.
    std::function<void(int32_t Which, uint32_t Color)> DeltaColorChanged;
    // The printer a page goes to (default: the program's printer).
    std::function<QPrinter&()> Printer;
  } CommandHooks;
  QPointer<QLabel> DraggedLabel;  // the label control being dragged, none: null
  int32_t SelectedLabelIndex = -1;  // the tag of the label last pressed
  QPoint LabelGrip;                 // where inside it the mouse was pressed
  int32_t WindowAlpha = 255;        // the window's opacity, 0 .. 255
  bool AlphaBlend = false;          // off: the window is opaque
  QTimer tmrHideCursor;             // 5000 ms, off at creation
  // Labels.
  void SelectLabel(QLabel* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint At);
  void MoveLabel(QLabel* Sender, Qt::KeyboardModifiers Shift, QPoint At);
  void ReleaseLabel(QLabel* Sender);
  void addCustomLabel();
  void EditCustomLabel();
  void DeleteCustomLabel();
  void mnuGPSLocationClick();
  void LoadLabelsClick();
  // The window's track definition file, written from its own view.
  bool SaveWindowTrackDefinition();
  // Options.
  void mnuTransparencyClick();
  void ApplyWindowAlpha();
  void setCarTransparency();
  void SetBackgroundImage();
  void ClearBackgroundImage();
  // The picture behind the track from a file; false (no picture) when it cannot be read.
  bool LoadBackgroundImage(const std::string& Path);
  void setCautionColor();
  // Sender: "mnuSetAllDeltaColors", "mnuDeltaR1" ... "mnuDeltaG".
  void setDeltaColors(const std::string& Sender);
  void mnuGPSCarSizeClick();
  void setGPSSpeedThreshold();
  void mnuLoadSettingsClick();
  void UnstickCars();
  void setFlagTransparency();
  void tmrHideCursorTimer();
  // The printed page: with FromMenu the print dialog comes first.
  void PrintMapPage(bool FromMenu);
  // One page into a job that is not open yet; false when nothing was printed.
  bool PrintMapPage(TPrintJob& Job);
  // The map with its title and session lines into (X, Y, Width, Height) of
  // the job's current page, printer pixels (0: the margins, the rest of the
  // page); the y below the title line plus the area's height.
  int32_t DrawPrintPage(TPrintJob& Job, int32_t X, int32_t Y, int32_t Width, int32_t Height);
  std::string PrintTitle();
  int32_t PrintHeaderHeight() const { return FView->PrintHeaderHeight; }

 private:
  void BindLabelAndOptionCommands();
  void HookLabel(QLabel* Label);
  // The custom label controls show their labels' captions and fonts again.
  void RefreshCustomLabelControls();
  // The resize handling, and the labels laid out again with it.
  void LayOutLabelsAgain();
  bool IsLabelControl(const QObject* Object) const;
  bool LabelEvent(QObject* Watched, QEvent* Event);
  void DrawTrackNow();
  std::string SettingsFileToRead() const;
  std::string SettingsFileToWrite() const;

 public:
  // ---- Docking, the main window's map hooks, the second post-pit row ----
  // The post-pit car window's second row as typed: the car ("P1", "CP1" or
  // a number), the time and the range in seconds, the band colour.
  struct TPostPit2Row {
    std::string Car, Start, Range;
    uint32_t Color = 0;
  };
  struct TShellLinks {
    // The second row, or nothing while the post-pit car window does not exist.
    std::function<std::optional<TPostPit2Row>()> PostPit2Row;
  };
  TShellLinks Links;
  // Takes dropped windows: only while it floats and docking is not locked.
  bool DockSite = true;
  // A session clear runs: the display timer's ticks do nothing.
  bool Updating = false;
  // Another window was dropped onto this one: both go to the dock host's
  // pages (THooks::Site("pgPageControl"), which makes the host when there is
  // none), the host taking this window's place when it has none. False
  // when nothing changed (docking locked, or this window is docked).
  bool CMDockClient(QWidget& Dropped);
  // The window leaves its floating place: the rectangle Undock returns to.
  void FormStartDock();
  // With "detach" in the first argument: a top-level window of its own
  // (its own taskbar button) instead of a tool window of the program.
  void CreateParams(const std::vector<std::string>& Arguments);
  bool Detached() const { return FDetached; }
  // The main window's minimise around its new-session question: a shown
  // window that stays on top is minimised (true), and restored after.
  bool MinimiseForPrompt();
  void RestoreAfterPrompt();
  // The second post-pit projection of a tick (caller holds FeedBufferLock).
  void ProjectSecondCar();

  bool Checked(const std::string& Item) const;
  void SetChecked(const std::string& Item, bool Value);
  QAction* Item(const std::string& Name) const { return Menu.Item(Name); }
  void SetCaption(const std::string& Caption);
  std::string Caption() const { return windowTitle().toStdString(); }

  // ---- Menu commands: colours, fonts, numbers, cars, track, window ----
  // (TrackMapCommands.cpp)
  struct TMenuCommandHooks {
    // Every question of the commands (colour, font and save dialogs, input
    // boxes and queries, confirmations); none: the commands ask nothing.
    IUserPrompts* Prompts = nullptr;
    // The main settings' team car list, and its change (normalised), which
    // the main window applies as its own "Set Team Car" does.
    std::function<std::string()> TeamCars;
    std::function<void(const std::string& TeamCars)> SetTeamCars;
    std::function<void()> ShowLegend;
    std::function<void()> ShowPostPitSettings;
    // The main window's options applied and its layout redone (the primary
    // map went back into its panel).
    std::function<void()> MainOptionsChanged;
    // The main window's map panel (with its splitter and "Flip with Track
    // Map") shown or hidden; shown, its "IN PIT: " text takes the map's car
    // font and pit colour.
    std::function<void(bool Visible, const TMapWindowSettings& Map)> ShowMapPanel;
    std::function<void()> FocusMain;
  } Commands;
  TFlagDrag FlagDrag;
  TMapBorder Border = TMapBorder::Sizeable;
  // Binds the command rows to their handlers (run once by the constructor).
  void BindCommands();
  // The rows whose window or state may be missing: enabled or shown as the
  // hooks and the view allow (the wiring runs it after setting the hooks).
  void UpdateCommandItems();
  // Colour commands.
  void setTrackColor();
  void SetBackgroundColor();
  void SetPitColor();
  void setLabelColor();
  void setLeaderColor();
  void SetSlowColor();
  void setTeamColor();
  void SetPPSColor();
  void mnuSetTop6ColorClick();
  void mnusetOthersColorClick();
  void mnusetBumpColorClick();
  void setProjP1ColorClick();
  void mnuAlternateTireColorClick();
  // "Default Color" (Reset false) and "Reset Car Colors" (Reset true).
  void setDefaultCarColor(bool Reset = false);
  // Font commands.
  void SetCarFont();
  void SetMapFont();
  void SetCustomFont();
  void setTrackTemperatureFont();
  // "Font" of a custom label's menu (the label SelectedLabelIndex names).
  void SetIndividualCustomFont();
  // "Load Map" and "Save" > "Settings".
  void LoadMapClick();
  void SaveSettings();
  // Number commands.
  void SetEdgeWidth();
  void setPostPitSize();
  void adjustSmoothing();
  void mnuTrackWidthClick();
  void SetCautionSpeed();
  void SetMinSpacing();
  void mnuPassAroundClick();
  // Cars.
  void mnuSetCustomCarColorClick();
  void setTeamCar();
  void HideCar();
  // Track.
  void SetSF();
  void mnuValidateTrackmapClick();
  void ClearCustomLabels();
  void toggleCircleTrack();
  void toggleCounterClockwise();
  // Pictures.
  void CopytoClipboard();
  void mnuSaveBitmapClick();
  // Windows.
  void ShowLegend();
  void OpenPostPitSettings();
  void toggleBorders();
  void DockMap();
  void FormHide();
  void FormClose();
  void imgTrackDblClick();
  // The flag picture's drag and the map image's double click; true when
  // the event was taken.
  bool CommandEventFilter(QObject* Watched, QEvent* Event);

 protected:
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // ---- end of the menu commands ----


 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ApplyOptions();
  void DrawCars(const TArrayOfScoreboard& Order);
  void DrawGPSCars();
  void ShowFrame();
  void ShowLayer(const QImage& Layer);
  void StyleTickers();
  void TextToClipboard(QLabel* Sender);
  TDateTime Now() const;
  QWidget* ImageParent() const;

  // The model writes of the menu and the settings load: made at once when
  // the feed does not hold FeedBufferLock, else in order from the event loop
  // once it lets go, so the main thread never waits for the feed.
  void WriteModel(std::function<void()> Write);
  void FlushModelWrites();
  std::vector<std::function<void()>> FModelWrites;
  QTimer FModelWriteTimer;

  THooks FHooks;
  TMapViewState FOwnView;
  TMapViewState* FView = &FOwnView;
  std::unique_ptr<TTrackMapRenderer> FRenderer;
  QImage FTarget;
  bool FCreated = false;
  bool FFirstShowDone = false;
  // ---- Docking ----
  void InstallDocking();
  void ApplyDetach();
  bool FDetached = false;
  bool FMinimisedForPrompt = false;
};
