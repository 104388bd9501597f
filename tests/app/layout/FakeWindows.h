// Registered stand-ins for the analysis windows: each records what the
// layout walks ask of it into a shared log ("F1.Show", "TimingWindow_0.Load").
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/layout/Openers.h"
#include "app/layout/WindowRegistry.h"
#include "platform/ini/IniFile.h"

// A track map window's insides: what the openers set in it, and a log.
struct TFakeMapControls : ITrackMapControls {
  void SetCaption(const std::string& C) override { Caption = C; }
  void FormCreate() override { Note("FormCreate"); }
  void StopDisplayTimer() override { TimerRunning = false; }
  void CheckItem(const std::string& Item, bool On) override { Checks[Item] = On; }
  void HideItem(const std::string& Item) override { Hidden.insert(Item); }
  // Counted rather than flagged, so a test can tell that a repeated call hides the texts again.
  void HideTexts() override { ++TextsHidden; }
  void UpdateMenuItems() override { Note("UpdateMenuItems"); }
  bool DrawsIntoOwnImage() const override { return OwnImage; }
  // Keeps the new state and also logs the choice, so a test can check its order against FormCreate
  // and FormResize.
  void DrawIntoOwnImage(bool Own) override {
    OwnImage = Own;
    Note(Own ? "DrawOwn" : "DrawMain");
  }
  void FormResize() override { Note("FormResize"); }
  void BuildMapLabels() override { Note("BuildMapLabels"); }
  void Note(const std::string& What) { Log.push_back(What); }

  std::string Caption;
  // Starts as true so that a call to StopDisplayTimer leaves a visible difference.
  bool TimerRunning = true;
  std::map<std::string, bool> Checks;
  std::set<std::string> Hidden;
  int TextsHidden = 0;
  bool OwnImage = false;
  std::vector<std::string> Log;
};

// A window of Base (ILayoutWindow or one of its kinds) on which every layout
// call does nothing: hidden, floating, nameless unless a test overrides it.
template <class Base = ILayoutWindow>
struct TQuietWindow : Base {
  std::string Name() const override { return ""; }
  bool Visible() const override { return false; }
  bool Docked() const override { return false; }
  void SetTag(int32_t) override {}
  void SetName(const std::string&) override {}
  void Show() override {}
  void Close() override {}
  void Undock() override {}
  void LoadSettings(const IniFile&, const std::string&, const std::string&) override {}
  void SaveSettings(IniFile&, const std::string&, const std::string&) override {}
  void Release() override {}
};

// Keeps the state a layout walk changes in public fields, which tests may set directly without
// adding to the log. The log pointer is borrowed and must outlive the window.
struct TFakeWindow : ILayoutWindow {
  TFakeWindow(std::string N, std::vector<std::string>* L) : FName(std::move(N)), Log(L) {}
  std::string Name() const override { return FName; }
  bool Visible() const override { return IsVisible; }
  bool Docked() const override { return IsDocked; }
  void SetTag(int32_t T) override { Tag = T; }
  void SetName(const std::string& N) override { FName = N; }
  // The flag is changed before the note is written, and the comma keeps both in one statement.
  void Show() override { IsVisible = true, Note("Show"); }
  void Close() override { IsVisible = false, Note("Close"); }
  void Undock() override { IsDocked = false, Note("Undock"); }
  void LoadSettings(const IniFile& Ini, const std::string& Section, const std::string& File) override {
    // A missing key gives an empty Value. The saved "Visible" key is not applied here, so loading
    // alone does not show the window.
    Value = Ini.ReadString(Section, "Value", "");
    LoadedFrom = File;
    Note("Load " + Section);
  }
  void SaveSettings(IniFile& Ini, const std::string& Section, const std::string&) override {
    Ini.WriteBool(Section, "Visible", IsVisible);
    Ini.WriteString(Section, "Value", Value);
    Note("Save " + Section);
  }
  // Only marks the window. The object stays alive with its owner, so a test can still look at it
  // after the release.
  void Release() override { Released = true, Note("Release"); }
  // Null for an ordinary window, which is how a caller can tell that there is no track map inside.
  ITrackMapControls* MapControls() override { return Map.get(); }
  void Note(const std::string& What) {
    // The prefix is the name at the time of the call, so entries after SetName carry the new name.
    // A null log switches the recording off.
    if (Log) Log->push_back(FName + "." + What);
  }

  std::string FName;
  std::vector<std::string>* Log;
  bool IsVisible = false;
  bool IsDocked = false;
  bool Released = false;
  int32_t Tag = -1;
  std::string Value;
  std::string LoadedFrom;
  std::unique_ptr<TFakeMapControls> Map;  // set: the window is a track map
};

// A registry with factories for every list, owning what they make.
struct TFakeRegistry {
  // The registry gets raw pointers to the windows in Owned, and the windows and factories point
  // back to this object. It must therefore stay at one address: a copy or move would leave them
  // pointing at the old one.
  TWindowRegistry R;
  std::vector<std::string> Log;
  // Holding each window by unique_ptr keeps its address fixed while the vector grows.
  std::vector<std::unique_ptr<TFakeWindow>> Owned;
  // One counter serves all the factories, so a board made first and a clock made second are named
  // Board0 and Clock1.
  int Made = 0;

  TFakeRegistry() {
    // Builds one factory per prefix. The prefix is kept as a bare pointer, which works because the
    // callers pass string literals.
    auto Factory = [this](const char* Prefix) {
      return [this, Prefix](int32_t Tag) -> ILayoutWindow* {
        Owned.push_back(std::make_unique<TFakeWindow>(Prefix + std::to_string(Made++), &Log));
        Owned.back()->Tag = Tag;
        return Owned.back().get();
      };
    };
    R.SetFactory(TWindowList::Scoreboards, Factory("Board"));
    R.SetFactory(TWindowList::Clocks, Factory("Clock"));
    R.SetFactory(TWindowList::Maps, Factory("frmMap"));
    R.SetFactory(TWindowList::Graphs, Factory("frmGraph"));
    R.SetFactory(TWindowList::TimeCards, Factory("frmTimeCard"));
  }
  TFakeWindow& Single(const std::string& Class, bool Visible = false, bool Docked = false) {
    Owned.push_back(std::make_unique<TFakeWindow>(Class, &Log));
    // Set directly instead of through Show, so preparing a window leaves no entry in the log.
    Owned.back()->IsVisible = Visible;
    Owned.back()->IsDocked = Docked;
    R.SetWindow(Class, Owned.back().get());
    return *Owned.back();
  }
  // A new track map window (not registered), as the map subsystem makes one.
  TFakeWindow& NewMap(const std::string& Name = "frmCarTracker") {
    Owned.push_back(std::make_unique<TFakeWindow>(Name, &Log));
    Owned.back()->Map = std::make_unique<TFakeMapControls>();
    return *Owned.back();
  }
  // An index past the end throws. The slot must hold a TFakeWindow, since the cast is unchecked
  // and an empty slot would be dereferenced.
  TFakeWindow& At(TWindowList L, size_t I) { return static_cast<TFakeWindow&>(*R.List(L).at(I)); }
};
