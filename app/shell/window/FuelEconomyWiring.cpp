#include "app/shell/window/FuelEconomyWiring.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "app/input/MainCore.h"
#include "app/shell/popups/LayoutWidget.h"
#include "app/shell/popups/ShellWindows.h"
#include "app/shell/settings/MainController.h"
#include "platform/ini/IniFile.h"
#include "windows/pitwall/FuelEconomyGroup.h"
#include "windows/pitwall/PostPitCarWindow.h"
#include "windows/pitwall/core/FuelEconomyPage.h"

namespace {

// The track map's post-pit marker settings, read once the data folder is known.
struct TPostPitMarker {
  TColor Color = 42495;
  int32_t Size = 5;
};

}  // namespace

void WireFuelEconomy(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, IUserPrompts& Prompts,
                     QWidget& Main, std::function<std::string()> MainSettingsFile) {
  auto Marker = std::make_shared<TPostPitMarker>();
  auto Dialog = std::make_shared<QPointer<QDialog>>();
  auto Group = std::make_shared<QPointer<TFuelEconomyGroup>>();
  QPointer<QWidget> MainWindow(&Main);

  Controller.Hooks.ShowSetupPitStops = [Dialog, Group, MainWindow, &Prompts] {
    if (!*Dialog) {
      auto* D = new QDialog(MainWindow);
      D->setObjectName("frmSetup");
      D->setWindowTitle("Setup");
      D->setAttribute(Qt::WA_DeleteOnClose, false);
      auto* L = new QVBoxLayout(D);
      auto* G = new TFuelEconomyGroup(Prompts, D);
      G->SetCaption = [D](const std::string& Text) { D->setWindowTitle(QString::fromStdString(Text)); };
      L->addWidget(G);
      *Dialog = D;
      *Group = G;
    }
    (*Dialog)->show();
    (*Dialog)->raise();
    (*Group)->tabPitStopsShow();
  };

  TfrmPostPitCar::THooks H;
  H.Prompts = &Prompts;
  H.PostPitCarColor = [Marker] { return Marker->Color; };
  H.SetPostPitCarColor = [Marker](TColor C) { Marker->Color = C; };
  H.PostPitSize = [Marker] { return Marker->Size; };
  H.SetPostPitSize = [Marker](int32_t S) { Marker->Size = S; };
  H.setTeamCar = [&Controller](const std::string& List) {
    Controller.Settings.TeamCars = List;
    Controller.setTeamCar(NoMenuItem);
  };
  H.tabPitStopsShow = [Group, &Prompts] {
    if (*Group) {
      (*Group)->tabPitStopsShow();
    } else {
      TFuelEconomyPage Page;
      tabPitStopsShow(Page, Prompts);
    }
  };
  QPointer<TfrmPostPitCar> W(new TfrmPostPitCar(std::move(H)));
  W->setWindowFlag(Qt::Tool);
  auto Alive = std::make_shared<bool>(true);
  QObject::connect(&Windows, &QObject::destroyed, [W, Dialog, Alive] {
    *Alive = false;
    delete W.data();
    delete Dialog->data();
  });
  TLayoutWidget& L = LayoutWidgetOf(*W);
  Windows.Registry.SetWindow("TfrmPostPitCar", &L);
  QObject::connect(W, &QObject::destroyed, [&Windows, Alive] {
    if (*Alive) Windows.Registry.SetWindow("TfrmPostPitCar", nullptr);
  });
  Core.Hooks.ShowPostPitCar = [W](const std::string& Number) {
    if (W) W->ShowTeamCar(Number);
  };
  QTimer::singleShot(0, W, [Marker, MainSettingsFile] {
    if (!MainSettingsFile) return;
    const IniFile Ini(MainSettingsFile());
    const auto TeamColor = Ini.ReadInteger("TrackMap", "TeamCarColor", 42495);
    Marker->Color = TColor(Ini.ReadInteger("TrackMap", "PostPitCarColor", TeamColor));
    Marker->Size = Ini.ReadInteger("TrackMap", "PostPitSize", 5);
  });
}
