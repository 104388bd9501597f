// Registered stand-ins for the analysis windows: each records what the
// layout walks ask of it into a shared log ("F1.Show", "TimingWindow_0.Load").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/layout/WindowRegistry.h"
#include "platform/ini/IniFile.h"

// The state is public so that a test can set it up before a walk and read it afterwards.
struct TFakeWindow : ILayoutWindow {
  TFakeWindow(std::string N, std::vector<std::string>* L) : FName(std::move(N)), Log(L) {}
  std::string Name() const override { return FName; }
  bool Visible() const override { return IsVisible; }
  bool Docked() const override { return IsDocked; }
  void SetTag(int32_t T) override { Tag = T; }
  // Later log entries carry the new name, so the log also shows when a window was renamed.
  void SetName(const std::string& N) override { FName = N; }
  void Show() override { IsVisible = true, Note("Show"); }
  void Close() override { IsVisible = false, Note("Close"); }
  void Undock() override { IsDocked = false, Note("Undock"); }
  // The section is logged and the file name kept. A section without a Value gives an empty string.
  void LoadSettings(const IniFile& Ini, const std::string& Section, const std::string& File) override {
    Value = Ini.ReadString(Section, "Value", "");
    LoadedFrom = File;
    Note("Load " + Section);
  }
  // Visible is written but not read back by LoadSettings, which takes only the Value.
  void SaveSettings(IniFile& Ini, const std::string& Section, const std::string&) override {
    Ini.WriteBool(Section, "Visible", IsVisible);
    Ini.WriteString(Section, "Value", Value);
    Note("Save " + Section);
  }
  // Only marks the window; the object stays alive in its owner, so a test can still look at it.
  void Release() override { Released = true, Note("Release"); }
  void Note(const std::string& What) {
    // A null log is allowed and turns the recording off.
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
};

// A registry with factories for every list, owning what they make.
struct TFakeRegistry {
  TWindowRegistry R;
  std::vector<std::string> Log;
  // The registry holds plain pointers; since each window is allocated on its own, they stay valid
  // while this vector grows.
  std::vector<std::unique_ptr<TFakeWindow>> Owned;
  // One counter serves all the factories: a first scoreboard is "Board0", and a clock made next is
  // "Clock1".
  int Made = 0;

  TFakeRegistry() {
    // The factories keep a pointer to this object, so it must stay where it was built.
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
    Owned.back()->IsVisible = Visible;
    Owned.back()->IsDocked = Docked;
    R.SetWindow(Class, Owned.back().get());
    return *Owned.back();
  }
  // The cast holds as long as the lists contain nothing but fakes.
  TFakeWindow& At(TWindowList L, size_t I) { return static_cast<TFakeWindow&>(*R.List(L).at(I)); }
};
