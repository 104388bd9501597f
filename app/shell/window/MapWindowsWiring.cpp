#include "app/shell/window/MapWindowsWiring.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <vector>

#include "app/input/PeriodicTimer.h"
#include "app/shell/layout/Openers.h"
#include "app/shell/popups/DockHost.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/shell/popups/ShellWindows.h"
#include "app/shell/settings/MainController.h"
#include "common/DataFolder.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "store/SessionDatabase.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/TrackDefinition.h"
#include "platform/ui/core/MenuItems.h"
#include "windows/maps/window/LegendWindow.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "windows/pitwall/PostPitCarWindow.h"
#include "platform/ui/Controls.h"
#include "app/input/MainCore.h"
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

void WireMapWindows(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                    QLabel& MainImage, std::function<std::string()> MainSettingsFile,
                    std::function<void()> MainLayout) {
  QPointer<QWidget> MainWindow(&Main);
  QPointer<QLabel> Image(&MainImage);
  auto Alive = std::make_shared<bool>(true);
  auto Made = std::make_shared<std::vector<QPointer<TfrmCarTracker>>>();
  QObject::connect(&Windows, &QObject::destroyed, [Alive, Made] {
    *Alive = false;
    for (QPointer<TfrmCarTracker>& W : *Made) delete W.data();
    Made->clear();
  });
  // One map window, named Name before its creation runs.
  auto Make = [&Windows, &Prompts, &Controller, Image, MainWindow, MainLayout, MainSettingsFile,
               Made](const std::string& Name) -> TLayoutWidget* {
    // The window is the primary map while the registry holds its adapter there.
    auto Self = std::make_shared<TLayoutWidget*>(nullptr);
    TfrmCarTracker::THooks H;
    H.IsPrimary = [&Windows, Self](const TfrmCarTracker&) {
      return *Self && Windows.Registry.Window("PrimaryTrackMap") == *Self;
    };
    H.DataFolder = [] { return ::DataFolder; };
    H.Site = [&Windows](const std::string& Site) { return &Windows.SavedSite(Site); };
    H.MainImage = [Image]() -> QLabel* { return Image.data(); };
    H.DockingLocked = [&Windows] { return Windows.DockingLocked(); };
    // Every clock of the list, in list order: a clock that is not linked to
    // the map leaves the move to itself.
    H.MoveClocks = [&Windows] {
      for (ILayoutWindow* C : Windows.Registry.List(TWindowList::Clocks))
        if (C && Windows.MoveWithTrackMap) Windows.MoveWithTrackMap(*C);
    };
    H.PrimaryExists = [&Windows] { return Windows.Registry.Window("PrimaryTrackMap") != nullptr; };
    H.InputBox = [&Prompts](const std::string& C, const std::string& P, const std::string& D) {
      return Prompts.InputBox(C, P, D);
    };
    H.ShowMessage = [&Prompts](const std::string& T) { Prompts.ShowMessage(T); };
    H.SaveTrackDefinition = [] { SaveTrackDefinition(PrimaryMapView); };
    // A map file that is not there is left to "Load Map"; the start-up asks nothing.
    H.LoadTrack = [](TMapViewState& View, const std::string& File) {
      if (QFileInfo(QString::fromStdString(File)).isFile()) LoadTrackFile(View, File);
    };
    auto* W = new TfrmCarTracker(H);
    W->setObjectName(QString::fromStdString(Name));
    W->AnalysisMainSettings = [&Controller] {
      return TfrmCarTracker::TAnalysisMainSettings{Controller.Settings.ReportsDigits,
                                                   Controller.Settings.UseAlternateSectionNames != 0};
    };
    // The menu commands: their questions, the main settings' team cars, the
    // legend, the post-pit car window and the main window's map panel.
    W->Commands.Prompts = &Prompts;
    W->Commands.TeamCars = [&Controller] { return Controller.Settings.TeamCars; };
    W->Commands.SetTeamCars = [&Controller](const std::string& List) {
      Controller.Settings.TeamCars = List;
      Controller.setTeamCar(NoMenuItem);
    };
    if (Windows.Registry.Window("TfrmLegend"))
      W->Commands.ShowLegend = [&Windows] { Windows.ShowWindow("TfrmLegend"); };
    if (Windows.Registry.Window("TfrmPostPitCar"))
      W->Commands.ShowPostPitSettings = [&Windows] { Windows.ShowWindow("TfrmPostPitCar"); };
    if (MainLayout) {
      W->Commands.MainOptionsChanged = MainLayout;
      W->Commands.ShowMapPanel = [MainLayout](bool, const TMapWindowSettings&) { MainLayout(); };
    }
    W->Commands.FocusMain = [MainWindow] {
      if (MainWindow && MainWindow->isVisible()) MainWindow->activateWindow();
    };
    W->UpdateCommandItems();
    // The label, option and print commands.
    W->CommandHooks.Prompts = &Prompts;
    W->CommandHooks.SettingsFile = [] { return OwnSettingsFile(::SettingsBase); };
    W->CommandHooks.SettingsFileToRead = MainSettingsFile;
    W->CommandHooks.DeltaColorChanged = [&Controller](int32_t Which, uint32_t Color) {
      TMainSettings& S = Controller.Settings;
      uint32_t* Fields[] = {&S.DeltaR1Color, &S.DeltaR2Color, &S.DeltaR3Color, &S.DeltaRColor, &S.DeltaGColor};
      if (Which >= 0 && Which < 5) *Fields[Which] = Color;
    };
    W->Links.PostPit2Row = [&Windows]() -> std::optional<TfrmCarTracker::TPostPit2Row> {
      auto* L = dynamic_cast<TLayoutWidget*>(Windows.Registry.Window("TfrmPostPitCar"));
      auto* P = L ? dynamic_cast<TfrmPostPitCar*>(L->Widget()) : nullptr;
      if (!P) return std::nullopt;
      TfrmCarTracker::TPostPit2Row Row;
      Row.Car = P->Edit(TPostPitField::PostPit2Car)->text().toStdString();
      Row.Start = P->Edit(TPostPitField::PostPit2Start)->text().toStdString();
      Row.Range = P->Edit(TPostPitField::PostPit2Range)->text().toStdString();
      Row.Color = P->shpPPS2->BrushColor();
      return Row;
    };
    Made->push_back(W);
    TLayoutWidget& L = LayoutWidgetOf(*W);
    *Self = &L;
    QPointer<TfrmCarTracker> G(W);
    auto* Controls = new TMapControls(*W, MainSettingsFile);
    QObject::connect(W, &QObject::destroyed, [Controls] { delete Controls; });
    L.Map = Controls;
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
    LH.PrimaryMap = [&Windows] { return MapWindowOf(Windows, "PrimaryTrackMap"); };
    LH.SettingsBase = [] { return ::SettingsBase; };
    QPointer<TfrmLegend> Legend(new TfrmLegend(LH));
    QObject::connect(&Windows, &QObject::destroyed, [Legend] { delete Legend.data(); });
    Windows.Registry.SetWindow("TfrmLegend", &LayoutWidgetOf(*Legend));
    QObject::connect(Legend, &QObject::destroyed, [&Windows, Alive] {
      if (*Alive) Windows.Registry.SetWindow("TfrmLegend", nullptr);
    });
  }
  Windows.NewTrackMap = [Make]() -> ILayoutWindow* { return Make("frmCarTracker"); };
  Windows.Registry.SetFactory(TWindowList::Maps,
                              [Make](int32_t Tag) -> ILayoutWindow* { return Make("Map_" + std::to_string(Tag)); });
  // A window dropped onto a floating map goes by the map's own rules; onto
  // any other floating window, as the shell's windows do.
  SetDockClient([&Windows](QWidget& Target, QWidget& Dropped) {
    if (Target.property("NoDockDrop").toBool()) return false;
    if (auto* Map = dynamic_cast<TfrmCarTracker*>(&Target)) return Map->CMDockClient(Dropped);
    if (Windows.DockingLocked()) return false;
    return TfrmDockHost::DockClient(Target, Dropped, Windows.DockHost(),
                                    [&Windows] { return &Windows.EnsureDockHost(); });
  });
  Windows.PrimaryMapInMain = [&Windows] {
    ITrackMapControls* M = MapControlsOf(Windows.Registry.Window("PrimaryTrackMap"));
    return M && !M->DrawsIntoOwnImage();
  };

  // The program's settings save writes every map window's sections.
  auto Saver = [&Windows](const char* Class) {
    return TSaveParticipant{[&Windows, Class] { return Windows.Registry.Window(Class) != nullptr; },
                            [&Windows, Class](IniFile& Content, const std::string& Section) {
                              if (ILayoutWindow* W = Windows.Registry.Window(Class))
                                W->SaveSettings(Content, Section, "");
                            }};
  };
  Controller.Participants.Add(TSaveSlot::PrimaryMap, Saver("PrimaryTrackMap"));
  Controller.Participants.Add(TSaveSlot::BestLapMap, Saver("BestLap"));
  Controller.Participants.Add(TSaveSlot::BestSplitsMap, Saver("BestSplits"));
  Controller.Participants.Add(TSaveSlot::BestRollingLapMap, Saver("BestRollingLap"));
  Controller.Participants.Add(
      TSaveSlot::MapWindow,
      {[&Windows] {
         for (ILayoutWindow* W : Windows.Registry.List(TWindowList::Maps))
           if (W && W->Visible()) return true;
         return false;
       },
       [&Windows](IniFile& Content, const std::string& Section) {
         for (ILayoutWindow* W : Windows.Registry.List(TWindowList::Maps))
           if (W && W->Visible()) W->SaveSettings(Content, Section, "");
       }});
}

QWidget* MapLegendOf(TShellWindows& Windows) {
  auto* L = dynamic_cast<TLayoutWidget*>(Windows.Registry.Window("TfrmLegend"));
  return L ? L->Widget() : nullptr;
}

TfrmCarTracker* MapWindowOf(TShellWindows& Windows, const std::string& Class) {
  auto* L = dynamic_cast<TLayoutWidget*>(Windows.Registry.Window(Class));
  return L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
}

void WireMapHooks(TShellWindows& Windows, TMainHooks& Hooks) {
  auto Primary = [&Windows] { return MapWindowOf(Windows, "PrimaryTrackMap"); };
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
  auto Prompted = [&Windows] {
    std::vector<TfrmCarTracker*> Maps;
    for (const char* Class : {"BestLap", "BestSplits", "BestRollingLap", "PrimaryTrackMap"})
      if (TfrmCarTracker* M = MapWindowOf(Windows, Class)) Maps.push_back(M);
    return Maps;
  };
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
