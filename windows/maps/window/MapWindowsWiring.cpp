// The track map windows in the program: each map window made with its
// hooks into the host, the legend, the floating maps' drop rule, their part
// in the settings save and in the feed's hooks. The windows belong to the
// application; they go with the window management (the host's lifetime).
#include "windows/maps/window/MapWindowsWiring.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/input/PeriodicTimer.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/ClocksFollowMap.h"
#include "windows/frame/host/services/PostPitRow.h"
#include "windows/frame/host/core/TrackMapControls.h"
#include "common/DataFolder.h"
#include "generated/MenuNames.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "store/SessionDatabase.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/LegendWindow.h"
#include "windows/maps/window/MapsModule.h"
#include "windows/maps/window/TrackMapSetupPort.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "platform/ui/Controls.h"
#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "model/TrackSections.h"

#include <mutex>
#include <optional>

namespace {

QString PlainCaption(const QAction& A) { return A.text().remove('&'); }

// What the main window's openers change inside one map window.
class TMapControls : public ITrackMapControls {
 public:
  TMapControls(TfrmCarTracker& W, std::function<std::string()> File) : FW(&W), FFile(std::move(File)) {}
  void SetCaption(const std::string& Caption) override {
    if (FW) FW->SetCaption(Caption);
  }
  void FormCreate() override {
    if (!FW) return;
    FW->FormCreate();
    if (FFile) FW->LoadWindowSettings(IniFile(FFile()), FW->objectName().toStdString());
  }
  void StopDisplayTimer() override {
    if (!FW) return;
    FW->Comparison = true;
    FW->DisplayTimer->SetEnabled(false);
  }
  void CheckItem(const std::string& Caption, bool Checked) override {
    if (QAction* A = Find(Caption)) A->setChecked(Checked);
  }
  void HideItem(const std::string& Caption) override {
    if (QAction* A = Find(Caption)) A->setVisible(false);
  }
  void HideTexts() override {
    if (!FW) return;
    FW->txtAnnouncements->hide();
    FW->txtCarsInPit->hide();
    FW->txtLappedCars->hide();
  }
  void UpdateMenuItems() override {
    if (FW) FW->UpdateMenuItems();
  }
  bool DrawsIntoOwnImage() const override { return FW && FW->DrawsIntoOwnImage(); }
  void DrawIntoOwnImage(bool Own) override {
    if (FW) FW->DrawIntoOwnImage(Own);
  }
  void FormResize() override {
    if (FW) FW->FormResize();
  }
  void BuildMapLabels() override {
    if (FW && FW->TargetImage) FW->BuildMapLabels(FW->TargetImage->width(), FW->TargetImage->height());
  }
  void MarkResizing() override {
    if (FW) FW->MarkResizing();
  }
  bool LabelLook(TLabelLook& Look) const override {
    if (!FW || !FW->Settings.MapFont) return false;
    Look.FontName = FW->Settings.MapFont->Name;
    Look.FontSize = FW->Settings.MapFont->Size;
    Look.FontStyle = FW->Settings.MapFont->Style;
    Look.Background = FW->Settings.BGColor;
    Look.PitColor = MapShared.PitColor;
    return true;
  }

 private:
  QAction* Find(const std::string& Caption) const {
    if (!FW) return nullptr;
    for (const auto& [Name, A] : FW->Menu.Items())
      if (A && PlainCaption(*A).toStdString() == Caption) return A;
    return nullptr;
  }
  QPointer<TfrmCarTracker> FW;
  std::function<std::string()> FFile;
};

}  // namespace

void WireMapWindows(IWindowHost& Host, TMapHostHooks& Hooks) {
  TWindowRegistry& Registry = Host.Registry();
  QPointer<QWidget> MainWindow(&Host.MainWindow());
  QPointer<QLabel> Image(qobject_cast<QLabel*>(Host.Panel("imgTrackmap")));
  auto Alive = std::make_shared<bool>(true);
  auto Made = std::make_shared<std::vector<QPointer<TfrmCarTracker>>>();
  QObject::connect(&Host.Lifetime(), &QObject::destroyed, [Alive, Made] {
    *Alive = false;
    for (QPointer<TfrmCarTracker>& W : *Made) delete W.data();
    Made->clear();
  });
  // One map window, named Name before its creation runs.
  auto Make = [&Host, &Registry, Image, MainWindow, Made](const std::string& Name) -> TLayoutWidget* {
    // The window is the primary map while the registry holds its adapter there.
    auto Self = std::make_shared<TLayoutWidget*>(nullptr);
    TfrmCarTracker::THooks H;
    H.IsPrimary = [&Registry, Self](const TfrmCarTracker&) {
      return *Self && Registry.Window("PrimaryTrackMap") == *Self;
    };
    H.DataFolder = [] { return ::DataFolder; };
    H.Site = [&Host](const std::string& Site) { return &Host.SavedSite(Site); };
    H.MainImage = [Image]() -> QLabel* { return Image.data(); };
    H.DockingLocked = [&Host] { return Host.DockingLocked(); };
    // Every clock of the list, in list order: one that is not linked to the
    // map leaves the move to itself.
    H.MoveClocks = [&Host, &Registry] {
      IClocksFollowMap* Clocks = Host.Services().Find<IClocksFollowMap>();
      if (!Clocks) return;
      for (ILayoutWindow* C : Registry.List(TWindowList::Clocks))
        if (C) Clocks->MoveWithTrackMap(*C);
    };
    H.PrimaryExists = [&Registry] { return Registry.Window("PrimaryTrackMap") != nullptr; };
    IUserPrompts& Prompts = Host.Prompts();
    H.InputBox = [&Prompts](const std::string& C, const std::string& P, const std::string& D) {
      return Prompts.InputBox(C, P, D);
    };
    H.ShowMessage = [&Prompts](const std::string& T) { Prompts.ShowMessage(T); };
    H.SaveTrackDefinition = [] { SaveTrackDefinitionOrSay(PrimaryMapView); };
    // A map file that is not there is left to "Load Map"; the start-up asks nothing.
    H.LoadTrack = [](TMapViewState& View, const std::string& File) {
      if (QFileInfo(QString::fromStdString(File)).isFile()) LoadTrackFile(View, File);
    };
    auto* W = new TfrmCarTracker(H);
    W->setObjectName(QString::fromStdString(Name));
    W->AnalysisMainSettings = [&Host] {
      const THostSettings S = Host.Settings();
      return TfrmCarTracker::TAnalysisMainSettings{S.ReportsDigits, S.UseAlternateSectionNames};
    };
    // The menu commands: their questions, the main settings' team cars, the
    // legend, the post-pit car window and the main window's map panel.
    W->Commands.Prompts = &Prompts;
    W->Commands.TeamCars = [&Host] { return Host.Settings().TeamCars; };
    W->Commands.SetTeamCars = [&Host](const std::string& List) { Host.SetTeamCars(List); };
    if (Registry.Window("TfrmLegend"))
      W->Commands.ShowLegend = [&Registry] {
        if (ILayoutWindow* L = Registry.Window("TfrmLegend")) L->Show();
      };
    if (Registry.Window("TfrmPostPitCar"))
      W->Commands.ShowPostPitSettings = [&Registry] {
        if (ILayoutWindow* P = Registry.Window("TfrmPostPitCar")) P->Show();
      };
    W->Commands.MainOptionsChanged = [&Host] { Host.LayOutPanels(); };
    W->Commands.ShowMapPanel = [&Host](bool, const TMapWindowSettings&) { Host.LayOutPanels(); };
    W->Commands.FocusMain = [MainWindow] {
      if (MainWindow && MainWindow->isVisible()) MainWindow->activateWindow();
    };
    W->UpdateCommandItems();
    // The label, option and print commands.
    W->CommandHooks.Prompts = &Prompts;
    W->CommandHooks.SettingsFile = [&Host] { return Host.OwnSettingsFile(); };
    W->CommandHooks.SettingsFileToRead = [&Host] { return Host.MainSettingsFile(); };
    W->CommandHooks.DeltaColorChanged = [&Host](int32_t Which, uint32_t Color) { Host.SetDeltaColor(Which, Color); };
    W->Links.PostPit2Row = [&Host]() -> std::optional<TfrmCarTracker::TPostPit2Row> {
      IPostPitRow* Row = Host.Services().Find<IPostPitRow>();
      const std::optional<TPostPitRow> P = Row ? Row->SecondRow() : std::nullopt;
      if (!P) return std::nullopt;
      return TfrmCarTracker::TPostPit2Row{P->Car, P->Start, P->Range, P->Color};
    };
    Made->push_back(W);
    TLayoutWidget& L = LayoutWidgetOf(*W);
    *Self = &L;
    QPointer<TfrmCarTracker> G(W);
    auto* Controls = new TMapControls(*W, [&Host] { return Host.MainSettingsFile(); });
    QObject::connect(W, &QObject::destroyed, [Controls] { delete Controls; });
    L.Map = Controls;
    // The setup dialog's map pages reach the window through its port.
    L.Port = TrackMapSetupPort(*W);
    L.Load = [G](const IniFile& Ini, const std::string& Section, const std::string&) {
      if (G) G->LoadWindowSettings(Ini, Section);
    };
    L.Save = [G](IniFile& Ini, const std::string&, const std::string&) {
      if (G) G->SaveWindowSettings(Ini);
    };
    // "Undock All": the map floats into the rectangle it kept as it docked.
    L.Float = [G] {
      if (G && G->parentWidget()) G->Undock();
    };
    L.StopTimers = [G] {
      if (!G) return;
      G->DisplayTimer->SetEnabled(false);
      G->tmrUpdateCarsInPit.stop();
    };
    W->FormCreate();
    return &L;
  };
  // The legend, made once before any map so that the maps' "Legend" finds it.
  {
    TfrmLegend::THooks LH;
    LH.PrimaryMap = [&Registry] { return MapWindowOf(Registry, "PrimaryTrackMap"); };
    LH.SettingsBase = [] { return ::SettingsBase; };
    QPointer<TfrmLegend> Legend(new TfrmLegend(LH));
    QObject::connect(&Host.Lifetime(), &QObject::destroyed, [Legend] { delete Legend.data(); });
    Registry.SetWindow("TfrmLegend", &LayoutWidgetOf(*Legend));
    QObject::connect(Legend, &QObject::destroyed, [&Registry, Alive] {
      if (*Alive) Registry.SetWindow("TfrmLegend", nullptr);
    });
  }
  Hooks.NewTrackMap = [Make]() -> ILayoutWindow* { return Make("frmCarTracker"); };
  Registry.SetFactory(TWindowList::Maps,
                      [Make](int32_t Tag) -> ILayoutWindow* { return Make("Map_" + std::to_string(Tag)); });
  // A window dropped onto a floating map goes by the map's own rules.
  Hooks.DockOnto = [](QWidget& Target, QWidget& Dropped) -> std::optional<bool> {
    if (auto* Map = dynamic_cast<TfrmCarTracker*>(&Target)) return Map->CMDockClient(Dropped);
    return std::nullopt;
  };
  Hooks.PrimaryMapInMain = [&Registry] {
    ILayoutWindow* P = Registry.Window("PrimaryTrackMap");
    ITrackMapControls* M = P ? P->MapControls() : nullptr;
    return M && !M->DrawsIntoOwnImage();
  };
  // The replay's speed and pauses, the fastest splits reference and "Hide
  // Inactive" reach the maps.
  Hooks.SetReplaySpeed = [&Registry](double Speed) {
    if (TfrmCarTracker* M = MapWindowOf(Registry, "PrimaryTrackMap")) M->SetPlaybackSpeed(Speed);
  };
  Hooks.StopTimer = [&Registry] {
    if (TfrmCarTracker* M = MapWindowOf(Registry, "PrimaryTrackMap")) M->DisplayTimer->SetEnabled(false);
  };
  Hooks.StartTimer = [&Registry] {
    if (TfrmCarTracker* M = MapWindowOf(Registry, "PrimaryTrackMap")) M->DisplayTimer->SetEnabled(true);
  };
  Hooks.SetVsP1 = [&Registry](bool VsP1) {
    for (const char* Class : {"PrimaryTrackMap", "BestSplits"})
      if (TfrmCarTracker* M = MapWindowOf(Registry, Class)) {
        M->SetChecked(mnu::VsP1, VsP1);
        M->UpdateMenuItems();
      }
  };
  Hooks.SetHideInactive = [&Registry](bool Checked) {
    if (TfrmCarTracker* M = MapWindowOf(Registry, "PrimaryTrackMap")) M->SetChecked(mnu::HideInactive, Checked);
  };

  // The program's settings save writes every map window's sections.
  auto Saver = [&Registry](const char* Class) {
    return TSaveParticipant{[&Registry, Class] { return Registry.Window(Class) != nullptr; },
                            [&Registry, Class](IniFile& Content, const std::string& Section) {
                              if (ILayoutWindow* W = Registry.Window(Class)) W->SaveSettings(Content, Section, "");
                            }};
  };
  TSaveParticipants& Participants = Host.SaveParticipants();
  Participants.Add(TSaveSlot::PrimaryMap, Saver("PrimaryTrackMap"));
  Participants.Add(TSaveSlot::BestLapMap, Saver("BestLap"));
  Participants.Add(TSaveSlot::BestSplitsMap, Saver("BestSplits"));
  Participants.Add(TSaveSlot::BestRollingLapMap, Saver("BestRollingLap"));
  Participants.Add(TSaveSlot::MapWindow,
                   {[&Registry] {
                      for (ILayoutWindow* W : Registry.List(TWindowList::Maps))
                        if (W && W->Visible()) return true;
                      return false;
                    },
                    [&Registry](IniFile& Content, const std::string& Section) {
                      for (ILayoutWindow* W : Registry.List(TWindowList::Maps))
                        if (W && W->Visible()) W->SaveSettings(Content, Section, "");
                    }});
}

QWidget* MapLegendOf(TWindowRegistry& Registry) {
  auto* L = dynamic_cast<TLayoutWidget*>(Registry.Window("TfrmLegend"));
  return L ? L->Widget() : nullptr;
}

TfrmCarTracker* MapWindowOf(TWindowRegistry& Registry, const std::string& Class) {
  auto* L = dynamic_cast<TLayoutWidget*>(Registry.Window(Class));
  return L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
}

void WireMapHooks(IWindowHost& Host) {
  TWindowRegistry& Registry = Host.Registry();
  TMainHooks& Hooks = Host.Core().Hooks;
  auto Primary = [&Registry] { return MapWindowOf(Registry, "PrimaryTrackMap"); };
  Hooks.TrackMapFile = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return ::TrackMapFile;
  };
  Hooks.RedrawPrimaryMap = [Primary] {
    if (TfrmCarTracker* M = Primary()) M->View().RedrawTrack = true;
  };
  Hooks.ShowMapBanner = [Primary](const std::string& Text) {
    if (TfrmCarTracker* M = Primary()) M->txtAnnouncements->setText(QString::fromStdString(Text));
  };
  // The primary and the three best-time maps that float on top give way to
  // the new-session question, and come back after it.
  auto Prompted = [&Registry] {
    std::vector<TfrmCarTracker*> Maps;
    for (const char* Class : {"BestLap", "BestSplits", "BestRollingLap", "PrimaryTrackMap"})
      if (TfrmCarTracker* M = MapWindowOf(Registry, Class)) Maps.push_back(M);
    return Maps;
  };
  // After the control lines change (the map's "Validate Trackmap", a track
  // record naming other lines) the track's points are turned: every map lays
  // out its screen points and labels again from them, the primary first, so
  // a car on the new line is drawn on that line's point. The feed's new track
  // (its fix of the map) does the same.
  auto LayoutMaps = [&Registry] {
    std::vector<TfrmCarTracker*> Maps;
    for (const char* Class : {"PrimaryTrackMap", "BestLap", "BestSplits", "BestRollingLap"})
      if (TfrmCarTracker* M = MapWindowOf(Registry, Class)) Maps.push_back(M);
    for (ILayoutWindow* W : Registry.List(TWindowList::Maps))
      if (auto* L = dynamic_cast<TLayoutWidget*>(W))
        if (auto* M = dynamic_cast<TfrmCarTracker*>(L->Widget()))
          if (std::find(Maps.begin(), Maps.end(), M) == Maps.end()) Maps.push_back(M);
    for (TfrmCarTracker* M : Maps) {
      const int32_t Width = M->TargetImage ? M->TargetImage->width() : 0;
      const int32_t Height = M->TargetImage ? M->TargetImage->height() : 0;
      // The screen points even where the labels have no image to go on yet.
      FitMapToView(M->View(), Width, Height);
      M->BuildMapLabels(Width, Height);
      M->View().RedrawTrack = true;
    }
  };
  TrackMapHooks.LayoutMaps = LayoutMaps;
  Hooks.FixMap = LayoutMaps;
  Hooks.HideMapsForPrompt = [Prompted] {
    for (TfrmCarTracker* M : Prompted()) M->MinimiseForPrompt();
  };
  Hooks.RestoreMapsAfterPrompt = [Prompted] {
    for (TfrmCarTracker* M : Prompted()) M->RestoreAfterPrompt();
  };
  // A session clear: the primary map waits (its ticks do nothing, its next
  // drawing 250 ms after the clear began) while the model is emptied, then
  // reads its track file again when asked and redraws its track.
  auto File = std::make_shared<std::string>();
  auto Before = Hooks.ClearWindowsBefore;
  Hooks.ClearWindowsBefore = [Before, Primary, File] {
    if (TfrmCarTracker* M = Primary()) {
      M->Updating = true;
      M->MarkResizing();
    }
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      *File = ::TrackMapFile;
    }
    if (Before) Before();
  };
  auto After = Hooks.ClearWindowsAfter;
  Hooks.ClearWindowsAfter = [After, Primary, File](bool ReloadTrackFile) {
    if (After) After(ReloadTrackFile);
    TfrmCarTracker* M = Primary();
    if (!M) return;
    struct TDone {
      TfrmCarTracker* Map;
      ~TDone() {
        Map->Updating = false;
        Map->View().RedrawTrack = true;
      }
    } Done{M};
    if (ReloadTrackFile && !File->empty() && QFileInfo(QString::fromStdString(*File)).isFile())
      LoadTrackFile(M->View(), *File);
  };
}
