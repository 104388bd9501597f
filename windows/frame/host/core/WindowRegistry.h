#pragma once
// The registry of the program's windows, as the host and the window
// families share it: every window the layout walks reach is an
// ILayoutWindow, registered under its class (single-copy windows) or held in
// a list whose slot is its tag (the multi-copy kinds, each made by its
// list's factory). The layout template walks that run over it are the
// host's (app/layout/WindowRegistry.h); a window family registers its
// windows here from its module's creation.
//
//   TWindowRegistry R;
//   R.SetWindow("TfrmRunningOrder", &Adapter);
//   R.SetFactory(TWindowList::Graphs, [](int32_t Tag) { return NewGraph(Tag); });

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IniFile;
class ISetupPort;
class ITrackMapControls;

class ILayoutWindow {
 public:
  virtual ~ILayoutWindow() = default;
  virtual std::string Name() const = 0;  // the component name
  virtual bool Visible() const = 0;
  virtual bool Docked() const = 0;  // sits in a dock site (has a parent)
  // Shown, or docked with its tab behind another's: what a saved layout
  // calls visible.
  virtual bool Open() const { return Visible(); }
  virtual void SetTag(int32_t Tag) = 0;
  virtual void SetName(const std::string& Name) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;   // hidden (closed), not freed
  virtual void Undock() = 0;  // floated back to its last floating place
  virtual void LoadSettings(const IniFile& Ini, const std::string& Section, const std::string& FileName) = 0;
  virtual void SaveSettings(IniFile& Ini, const std::string& Section, const std::string& FileName) = 0;
  // Hidden, timers stopped and freed once control is back in the event loop.
  virtual void Release() = 0;
  // A track map window's own controls (see Openers.h); null for other windows.
  virtual ITrackMapControls* MapControls() { return nullptr; }
  // What the window hands the setup dialog (null: nothing).
  virtual ISetupPort* SetupPort() { return nullptr; }
};

// What a template load does with a single-copy window whose wanted state
// ("Visible" or "Docked" of its section) differs from its visibility.
enum class TLoadRule {
  ToggleReload,       // toggle, then its settings are read
  FloatToggleReload,  // floated when visible and docked, toggled, read when shown
  AlwaysShow,         // shown, never hidden by a template
  LapChartGraph,      // floated, toggled (nothing to toggle), read when shown; shown again later
  NotInLoad,          // handled by its own step of the load (maps, running order, linear map)
};

struct TWindowKind {
  std::string Class;       // "TF1"
  std::string Section;     // "F1"
  std::string ToggleItem;  // "mnuFastestSplits" ("" none)
  TLoadRule Load = TLoadRule::NotInLoad;
};


enum class TWindowList { Scoreboards, Clocks, Maps, Graphs, TimeCards };

class TWindowRegistry {
 public:
  using TFactory = std::function<ILayoutWindow*(int32_t Tag)>;

  void SetWindow(const std::string& Class, ILayoutWindow* Window);
  ILayoutWindow* Window(const std::string& Class) const;
  void SetFactory(TWindowList List, TFactory Factory);
  bool HasFactory(TWindowList List) const;
  // Runs after a window or a factory was registered (or unregistered).
  std::function<void()> OnChanged;
  // A new window of the kind (null without a factory or when it fails).
  ILayoutWindow* Create(TWindowList List, int32_t Tag) const;
  std::vector<ILayoutWindow*>& List(TWindowList L) { return FLists[static_cast<size_t>(L)]; }
  const std::vector<ILayoutWindow*>& List(TWindowList L) const { return FLists[static_cast<size_t>(L)]; }
  // Releases every window of the list and empties it.
  void ReleaseList(TWindowList L);

 private:
  std::vector<std::pair<std::string, ILayoutWindow*>> FWindows;
  std::array<TFactory, 5> FFactories;
  std::array<std::vector<ILayoutWindow*>, 5> FLists;
};
