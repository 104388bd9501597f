#pragma once
// The setup dialog as plain code: every control of the General, Session
// Results and Live Sections pages as a named state (check, entry, text,
// colours, shown, enabled), the tables that tie each control to its owner
// (a main window menu item or a main setting), the load of every control
// from its owner (RefreshSettings) and the handlers that write a change to
// the owner and run the owner's own handler. The view copies the states
// into its widgets after each step and reports the user's changes here.
//
//   TSetupCore Core(Links);
//   Core.RefreshSettings();
//   Core.Control("ckMetric").Checked = true;
//   Core.Changed("ckMetric");          // mnuMetric checked, the options re-applied
//
// Main thread only; the model is read under its lock and written by one
// operation under it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/frame/grids/core/ResultsLayout.h"
#include "windows/frame/host/services/SetupFields.h"
#include "windows/setup/core/ResultsFields.h"
#include "windows/setup/core/ServerAddressHistory.h"

class IMenuItems;

// The edit colours: normal, unreadable value, and the button face "Apply"
// leaves a read value in.
constexpr TColor kEditNormal = 0x00FFFFFF;
constexpr TColor kEditBad = 0x000000FF;
constexpr TColor kEditApplied = 0x00F0F0F0;

// What the shell keeps outside the main settings that the dialog shows.
struct TSetupLooks {
  TColor FlashColor = 0x000000FF;
  TColor AnnouncementColor = 0x00FFFF00;
  TColor WindowColor = 0x00F0F0F0;
  TSetupFont ResultsFont;
  TSetupFont LiveSectionsFont;
  TColor LiveSectionsColor = 0x00FFFFFF;
  TSetupFont AnnouncementsFont;
};

enum class TControlKind { Check, Radio, Edit, Label, List, Button };

struct TControlState {
  TControlKind Kind = TControlKind::Edit;
  bool Checked = false;
  int32_t Index = -1;  // a radio group's entry, a list's selected entry
  std::string Text;
  TColor Color = kEditNormal;  // an edit's or a label's background
  TColor FontColor = 0;
  TSetupFont Font;  // a font label's font (empty name: the dialog's)
  bool Visible = true;
  bool Enabled = true;
  std::vector<std::string> Items;  // a list's or a combo box's entries
  std::string Hint;
};

// The owners the dialog reaches. An empty link is skipped.
struct TSetupLinks {
  IMenuItems* Menu = nullptr;  // the main window's items
  // The main window's option handler with the item as sender ("" none).
  std::function<void(const std::string& Item)> ToggleMenuItem;
  // A click on an item that flips itself and runs its own handler.
  std::function<void(const std::string& Item)> ClickItem;
  std::function<std::string(const std::string& Section, const std::string& Key)> Setting;
  std::function<bool(const std::string& Section, const std::string& Key, const std::string& Value)> SetSetting;
  // A colour or font command of the main window by its name.
  std::function<void(const std::string& Command)> RunCommand;
  std::function<void(const std::string& List)> SetTeamCars;  // "Follow Cars", then the team car command
  std::function<void()> SaveProgramSettings;
  std::function<void(bool On)> SetDoubleBuffered;
  std::function<TSetupLooks()> Looks;
  std::function<TColumnLayout()> ResultsLayout;
  std::function<void(const TColumnLayout& Layout)> SetResultsLayout;
  std::function<void()> LayoutSplitsPanel;         // the summary items' own handler
  std::function<void()> UpdateFastestSplitsMenus;  // the comparison items' own handler
  // The feed input: whether it runs, its socket's pair, the request that
  // points it at another pair (the input thread itself drops its socket and
  // connects the new pair on its next round) and the received records.
  std::function<bool()> FeedRunning;
  std::function<std::string()> SocketAddr;
  std::function<std::string()> SocketPort;
  std::function<void(const std::string& Addr, const std::string& Port)> Readdress;
  std::function<void()> ResetInput;
  std::function<int32_t()> InCount;
  std::function<bool()> SupplierExists;
  std::function<void()> ShowSupplier;
  // "ServerAddress.txt" in the data folder.
  std::function<std::string()> HistoryFile;
  // The files "Clean" keeps: the running log, the open database.
  std::function<std::vector<std::string>()> FilesInUse;
  std::function<bool(const std::string& Question)> AskYes;
  std::function<void(const std::string& Text)> ShowMessage;
  // A folder chosen (Folder holds the start and gets the choice).
  std::function<bool(const std::string& Title, std::string& Folder)> BrowseFolder;
  std::function<void(const std::string& Caption)> SetCaption;
  std::function<void(const std::string& Page)> ShowPage;
  std::function<std::vector<std::string>()> SectionNames;  // the track's sections in track order
  // Other pages' edits the "Apply" commits ("edtMaxTrackTime", "edtPitTime"):
  // their text, and the colour a commit leaves.
  std::function<bool(const std::string& Edit, std::string& Text)> PageText;
  std::function<void(const std::string& Edit, TColor Color)> PagePaint;
};

class TSetupCore {
 public:
  explicit TSetupCore(TSetupLinks Links);

  TSetupLinks& Links() { return FLinks; }
  TControlState& Control(const std::string& Name);
  const std::map<std::string, TControlState>& Controls() const { return FControls; }
  // Called after every step that changed states, so the view copies them.
  std::function<void()> Changed_;

  // ---- The frame ---------------------------------------------------------
  // The creation steps: the address history read, the first page.
  void FormCreate();
  // Every mirrored control loaded from its owner. A load that a handler
  // starts while loading runs once after it.
  void RefreshSettings();
  // A check box or radio group the user changed (its state already set).
  void Changed(const std::string& Name);
  // The leave handler of an edit; Enter in an edit runs it too.
  void FieldChanged(const std::string& Name);
  void KeyPress(const std::string& Name, char Key);
  // An edit whose text is applied on every change ("Rows to Group",
  // "Session Filter").
  void TextChanged(const std::string& Name);
  // A colour or font label clicked or double-clicked.
  void LabelClicked(const std::string& Name);
  // A button pressed.
  void Pressed(const std::string& Name);
  // The "VAR U2.0" button's state when the dialog is shown.
  void FormShow();

  // ---- Feed address --------------------------------------------------------
  void UpdateConnectionSettings();
  void ApplySettings();
  void AddressCtrlDelete();
  TServerAddressHistory& History() { return FHistory; }

  // ---- Session Results ------------------------------------------------------
  const TResultsFieldLists& ResultsLists() const { return FLists; }
  void UpdateHint(const std::string& List);
  void UpdateSectionsList();

  // The number of loads run (nested ones included).
  int32_t LoadCount() const { return FLoads; }
  // The control the last step asks the view to focus ("" none).
  std::string FocusRequest;

 private:
  void Load();
  void LoadGeneral();
  void LoadResults();
  void LoadLiveSections();
  void LoadAddress();
  void LoadFonts();
  bool ItemChecked(const std::string& Item) const;
  void SetItem(const std::string& Item, bool Checked);
  void Toggle(const std::string& Item);
  std::string Setting(const char* Section, const char* Key) const;
  bool SetSetting(const char* Section, const char* Key, const std::string& Value);
  // A check box loaded; with its handler kept a change runs its handler.
  void LoadCheck(const std::string& Name, bool Value, bool KeepHandler);
  void LoadRadio(const std::string& Name, int32_t Index, bool KeepHandler);
  void PointFeed(const std::string& Addr, const std::string& Port);
  bool RecordAddress(const std::string& Addr);
  void Clean(bool Logs);
  void ResultsEdit(const std::string& Button);
  void Notify();

  TSetupLinks FLinks;
  std::map<std::string, TControlState> FControls;
  TServerAddressHistory FHistory;
  TResultsFieldLists FLists;
  bool FCreated = false;
  int32_t FDepth = 0;
  bool FPending = false;
  int32_t FLoads = 0;
};

// ---- The control tables (also read by the view to build its controls) ----

// How a check box writes its owner.
enum class TCheckWrite {
  Toggle,         // item := box, then the option handler with the item
  Click,          // the item clicked (it flips itself)
  InverseToggle,  // item := not box, then the option handler
  InverseLayout,  // item := not box, then the splits panel's layout
  DoubleBuffer,   // the main window drawn double-buffered
  None,           // no effect
};

struct TCheckRow {
  const char* Page;
  const char* Control;
  const char* Caption;
  const char* Item;
  TCheckWrite Write;
  bool KeepHandler;  // loaded with its handler attached
};

enum class TRadioWrite { Click, CheckToggle, CheckFastest };

struct TRadioRow {
  const char* Page;
  const char* Control;
  const char* Caption;
  std::vector<std::pair<const char*, const char*>> Entries;  // caption, item
  TRadioWrite Write;
  bool KeepHandler;
};

enum class TEditValue { Whole, Seconds, SecondsReal, Model };

// A numeric edit of the leave handler's table.
struct TFieldRow {
  const char* Control;
  const char* Section;  // main settings; "" for the model's laps to average
  const char* Key;
  TEditValue Value;
};

const std::vector<TCheckRow>& SetupCheckRows();
const std::vector<TRadioRow>& SetupRadioRows();
const std::vector<TFieldRow>& SetupFieldRows();

// A colour label: its owner's colour and the command that changes it.
struct TLabelRow {
  const char* Control;
  const char* Caption;
  const char* ColorKey;  // [Colors] key; "" for the shell's own looks
  std::vector<const char*> Commands;
  bool DoubleClick;
  bool Reload;  // the dialog reloads after the command
};
const std::vector<TLabelRow>& SetupLabelRows();

// The readable font colour of a colour label: white or black when the
// brightness of background and font lie under 51 apart, else the font's.
TColor ReadableLabelColor(TColor Background, TColor Font);
// The background a font's sample label is shown on: black under a light
// font, white under a dark one, so that the sample in the font's own
// colour can be read.
TColor FontSampleBackground(TColor Font);
// Seconds of a time in time units, fixed notation with at most Precision
// significant digits and Decimals decimals.
std::string SecondsText(double Units, int32_t Precision, int32_t Decimals);
// The tooltip of a control ("" none).
std::string SetupControlHint(const std::string& Control);
