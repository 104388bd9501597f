#pragma once
// The setup dialog's "Reports" page as plain code: its ten sub-tabs, each
// serving one report window (the time cards: every open card), with the
// controls' tables, the five ways a control writes its owner (a click of
// the owner's item, set and apply, the broadcast to every time card, the
// main window's option, an edit), the load of a sub-tab from its owner (the
// re-sync the owners call after their own option changes), the class,
// rating and section lists and the shared buttons. Nothing here belongs to
// the dialog: the states are only the controls' copy of what the owners
// hold. The view builds its widgets from the tables, copies the states into
// them after every step (signals blocked) and reports the user's clicks.
//
//   TReportTabs Tabs(Owners);
//   Tabs.Show("tabF9");                       // loaded from the running order
//   Tabs.Control("ckF9ShadedRows").Checked = true;
//   Tabs.Clicked("ckF9ShadedRows");           // its item clicked; it re-syncs
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One entry of an owner's sub-menu (classes, ratings, sections).
struct TReportEntry {
  std::string Caption;
  bool Checked = false;
};

// What the sub-tabs reach of their owners. A window is named by its class
// ("TF1"); the time cards by TimeCardClass(Index) in list order.
class IReportOwners {
 public:
  virtual ~IReportOwners() = default;
  // Whether a registered module lists the class (checked once, at the
  // start-up's end: a sub-tab whose owner is not built stays disabled).
  virtual bool Listed(const std::string& Class) const = 0;
  virtual bool Exists(const std::string& Class) const = 0;
  virtual bool Visible(const std::string& Class) const = 0;
  // Visible and in front.
  virtual void Show(const std::string& Class) = 0;
  virtual bool HasItem(const std::string& Class, const std::string& Item) const = 0;
  virtual bool Checked(const std::string& Class, const std::string& Item) const = 0;
  virtual bool ItemEnabled(const std::string& Class, const std::string& Item) const = 0;
  virtual void SetChecked(const std::string& Class, const std::string& Item, bool Checked) = 0;
  // The item's Click (its check flips when it checks itself, then its
  // handler runs); false when the window has no such item.
  virtual bool Click(const std::string& Class, const std::string& Item) = 0;
  // Every item the sub-menu owns (hidden ones too), the fixed "All" entries
  // left out, in menu order.
  virtual std::vector<TReportEntry> Entries(const std::string& Class, const std::string& SubMenu) const = 0;
  // The sub-menu's entry with the caption (without regard to case) clicked;
  // false when the window or the entry is missing.
  virtual bool ClickEntry(const std::string& Class, const std::string& SubMenu, const std::string& Caption) = 0;
  // Fields and operations that are no menu items, by name.
  virtual bool Field(const std::string& Class, const std::string& Name, std::string& Value) const = 0;
  virtual bool SetField(const std::string& Class, const std::string& Name, const std::string& Value) = 0;
  virtual bool Run(const std::string& Class, const std::string& Operation) = 0;
  virtual int32_t TimeCardCount() const = 0;
  // The main window: its show items and options, the program-wide tow filter.
  virtual void ClickMain(const std::string& Item) = 0;
  virtual void SetMainChecked(const std::string& Item, bool Checked) = 0;
  virtual void ToggleMainItem(const std::string& Item) = 0;
  virtual bool TowFilterActive() const = 0;
  // The session's time factor (1 for milliseconds).
  virtual int32_t TimeFactor() const = 0;
  virtual void ShowMessage(const std::string& Text) = 0;
};

std::string TimeCardClass(int32_t Index);

// How a check box writes its owner.
enum class TReportWrite {
  Click,          // the owner's item clicked
  SetApply,       // item := box, then the owner's option handler with no sender
  Broadcast,      // every time card's item := box, then the card's follow-up
  MainOption,     // the main window's item := box, then its option handler
  SectionAnalysis // the item clicked, the popup opened, the section list refreshed
};

struct TReportTab {
  const char* Name;         // "tabF1"
  const char* Caption;      // "F1 - Best Splits"
  const char* Options;      // the class owning the options ("" none)
  const char* Buttons;      // the class the buttons act on ("TfrmTimeCard": every card)
  const char* ShowItem;     // the main window's show item ("" no buttons)
  const char* SaveItem;     // the window's "Save CSV" item
  const char* CopyItem;     // the window's "Copy to Clipboard" item
  const char* FontItem;     // the window's font item
  bool OpenWindowWhileHidden;  // "Open Window" shown only while the window is hidden
};

struct TReportCheck {
  const char* Tab;
  const char* Control;
  const char* Caption;
  const char* Hint;
  const char* Item;          // the owner's item
  TReportWrite Write;
  const char* FollowUp;      // Broadcast: "ResetColumns" or "UpdateMenuItem"
  bool Loaded;               // loaded by the re-sync
};

struct TReportList {
  const char* Tab;
  const char* Control;
  const char* SubMenu;       // "mnuClasses", "mnuRatings", "mnuSelectSection"
  const char* EmptyCaption;  // shown for an empty caption ("" keeps it)
  bool TrimCaption;
  const char* Missing;       // the message for an entry not found ("" ignored)
  bool CheckChangesOnly;     // reacts only to a change of a check mark
  bool Rating;
};

enum class TReportEditKind { LapsToAverage, Count, DriveTime };

struct TReportEdit {
  const char* Tab;
  const char* Control;
  const char* Label;
  const char* Hint;
  const char* Field;         // the owner's field
  TReportEditKind Kind;
};

struct TReportButton {
  const char* Tab;
  const char* Control;
  const char* Caption;
  const char* Hint;
};

const std::vector<TReportTab>& ReportTabRows();
const std::vector<TReportCheck>& ReportCheckRows();
const std::vector<TReportList>& ReportListRows();
const std::vector<TReportEdit>& ReportEditRows();
const std::vector<TReportButton>& ReportButtonRows();

// ---- Conversions -------------------------------------------------------------

// A drive-time field (time units) as the edit shows it: compact seconds
// without decimals ("6:00:00", "45:00", "30", "0").
std::string DriveTimeText(int64_t Units, int32_t TimeFactor);
// The field an edit's text stores: a text with ":" is hours, minutes and
// seconds (what does not read counts 0); any other text a decimal number of
// seconds; nothing for a plain text that does not read.
std::optional<int32_t> DriveTimeFromText(const std::string& Text, int32_t TimeFactor);
// A laps-to-compare count: above 1 a whole number of laps, else a share
// shown as a whole percentage ("50%", "100%").
std::string SetupCountText(double Count);
// A text with "%" or "." is a share (a value above 1 divided by 100), any
// other a whole number of laps; nothing when it does not read.
std::optional<double> CountFromText(const std::string& Text);
// "Laps To Average": the fraction above 0 as a percentage with two decimals
// ("25.00%"), else the count ("5").
std::string LapsToAverageText(int32_t Count, double Fraction);
struct TLapsToAverageValue {
  std::optional<int32_t> Count;    // set: a count (the fraction cleared)
  std::optional<double> Fraction;  // set: a fraction (the count kept)
};
// A text without "%" is a whole count, one with "%" a percentage; nothing
// (both unset) when it does not read.
TLapsToAverageValue LapsToAverageFromText(const std::string& Text);

// ---- The sub-tabs ------------------------------------------------------------

struct TReportControl {
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  std::string Text;
  std::vector<TReportEntry> Entries;  // a list's
  int32_t Selected = -1;              // a list's selected entry
};

class TReportTabs {
 public:
  explicit TReportTabs(IReportOwners& Owners);

  // The owners' check (the start-up's end): a sub-tab whose owner no module
  // lists is disabled, its controls greyed and doing nothing.
  void CheckOwners();
  bool TabEnabled(const std::string& Tab) const;
  TReportControl& Control(const std::string& Name);
  const std::map<std::string, TReportControl>& Controls() const { return FControls; }
  // The sub-tab a control sits on ("" none).
  static std::string TabOf(const std::string& Control);
  // Runs after every step that changed states, so the view copies them.
  std::function<void()> Changed_;
  // The dialog's caption ("Settings - " + the sub-tab's caption).
  std::function<void(const std::string& Caption)> SetCaption;

  // The re-sync handler of a sub-tab (also its show handler).
  void Show(const std::string& Tab);
  // pgReports' change: the caption.
  void TabChanged(const std::string& Tab);
  // A check box the user clicked (its state already set).
  void Clicked(const std::string& Control);
  // A button pressed.
  void Pressed(const std::string& Control);
  // A list entry clicked; CheckChanged when the click changed its check mark
  // (its state already set).
  void ListClicked(const std::string& Control, int32_t Entry, bool CheckChanged);
  // An edit left or Enter in it.
  void EditCommitted(const std::string& Control);

  int32_t ShowCount() const { return FShows; }

 private:
  const TReportTab* Tab(const std::string& Name) const;
  std::string OptionsOf(const std::string& Tab) const;
  void LoadCheck(const TReportCheck& Row, const std::string& Class);
  void FillList(const TReportList& Row, const std::string& Class);
  void LoadEdits(const std::string& Tab, const std::string& Class);
  void EnabledStates(const std::string& Tab);
  void SaveOrCopy(const TReportTab& T, const std::string& Item, bool RefreshFirst);
  void Broadcast(const TReportCheck& Row, bool Checked);
  void ApplyToAllTimeCards();
  void WriteBack(const TReportList& Row, int32_t Entry);
  void Notify();

  IReportOwners& FOwners;
  std::map<std::string, TReportControl> FControls;
  std::map<std::string, bool> FEnabled;
  int32_t FShows = 0;
};
