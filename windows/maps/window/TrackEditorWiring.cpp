// The track editor in the program: the "Track Editor" page over the feed
// decoder's track records filter and the primary map's track file, handed
// to the setup dialog as its page "tabTrackEditor"; it goes with the window
// management.
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <mutex>

#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/SetupPort.h"
#include "windows/maps/TrackEditorTab.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/MapWindowsWiring.h"

namespace {

// The page as the setup dialog reaches it.
class TTrackEditorPort : public ISetupPort {
 public:
  // The page is held weakly: once the host has freed it, field look-ups fail and Page answers null
  // instead of reaching a dead widget.
  explicit TTrackEditorPort(QPointer<TTrackEditorTab> Page) : FPage(std::move(Page)) {}
  // Answers false and leaves Value untouched when the page is gone or has no edit of that name.
  bool Field(const std::string& Name, std::string& Value) override {
    QLineEdit* E = Edit(Name);
    if (!E) return false;
    Value = E->text().toStdString();
    return true;
  }
  bool SetField(const std::string& Name, const std::string& Value) override {
    QLineEdit* E = Edit(Name);
    if (!E) return false;
    E->setText(QString::fromStdString(Value));
    return true;
  }
  void PaintField(const std::string& Name, unsigned Color) override {
    if (QLineEdit* E = Edit(Name)) {
      QPalette P = E->palette();
      // Color carries red in its lowest byte, then green, then blue: 0x0000FF paints the field red
      // and 0xFF0000 paints it blue.
      P.setColor(QPalette::Base, QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF));
      E->setPalette(P);
    }
  }
  bool Run(const std::string&) override { return false; }
  QWidget* Page(const std::string& Name) override { return Name == "tabTrackEditor" ? FPage.data() : nullptr; }
  void ShowPage(const std::string& Name) override {
    if (Name == "tabTrackEditor" && FPage) FPage->tabTrackEditorShow(true);
  }

 private:
  // The maximum track time edit is taken from the page's member; other names are looked up as Qt
  // object names among the page's descendants, null when none matches.
  QLineEdit* Edit(const std::string& Name) const {
    if (!FPage) return nullptr;
    if (Name == "edtMaxTrackTime") return FPage->edtMaxTrackTime;
    return FPage->findChild<QLineEdit*>(QString::fromStdString(Name));
  }
  QPointer<TTrackEditorTab> FPage;
};

}  // namespace

// The hooks capture Core and Host by reference, so both must outlive the page.
void WireTrackEditor(IWindowHost& Host, TMapHostHooks& Hooks) {
  TfrmMain& Core = Host.Core();
  TTrackEditorTab::THooks H;
  H.Editor.Prompts = &Host.Prompts();
  H.Editor.TrackRecordsOn = [&Core] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // With no decoder yet the filter counts as on, while the setter below then does nothing.
    return Core.Decoder() ? Core.Decoder()->TrackDefinitionFilter() : true;
  };
  H.SetTrackRecords = [&Core](bool On) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (Core.Decoder()) Core.Decoder()->SetTrackDefinitionFilter(On);
  };
  H.InjectRecord = [&Core](const std::string& Record) { Core.InjectRecord(Record); };
  H.SetMaxTrackTime = [&Host](int32_t Units) {
    Host.SetMainSetting("SessionResults", "MaxTrackTime", std::to_string(Units));
  };
  H.Editor.SaveTrackDefinition = [] { return SaveTrackDefinitionProblem(PrimaryMapView); };
  H.Editor.LoadMap = [] { LoadMap(PrimaryMapView); };

  // H is moved into the page here, so its hooks must be filled before this line.
  QPointer<TTrackEditorTab> Page(new TTrackEditorTab(std::move(H)));
  Page->hide();
  FreedWithHost(Host, Page);
  auto Port = std::make_shared<TTrackEditorPort>(Page);
  // The lambda shares ownership of the port, so the raw pointer it hands out stays valid as long
  // as a copy of this hook exists.
  Hooks.TrackEditorPort = [Port]() -> ISetupPort* { return Port.get(); };
  Core.Hooks.RefreshTrackEditor = [Page] {
    // A hidden page is left alone; ShowPage brings it up to date when the dialog next turns to it.
    if (Page && Page->isVisible()) Page->tabTrackEditorShow(false);
  };
}
