#include "windows/spreadsheet/SpreadsheetModule.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>

#include <memory>
#include <mutex>

#include "common/TimeText.h"
#include "engine/input/MainCore.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/ModelView.h"
#include "model/RefreshFlags.h"
#include "model/SectionBests.h"
#include "platform/sheet/CalcLoader.h"
#include "platform/ui/GridOutput.h"
#include "store/SessionDatabase.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TrackMaps.h"
#include "windows/spreadsheet/ExcelInterfaceWindow.h"

namespace {

TCalcOptions CalcOptionsFor(const std::string& Connection) {
  TCalcOptions O;
  O.Connection = Connection.empty() ? DefaultCalcConnection() : Connection;
  return O;
}

}  // namespace

TWindowModule SpreadsheetModule() {
  TWindowModule M;
  M.Name = "spreadsheet";
  M.Classes = {"TfrmExcelInterface"};
  M.ToggleItems = {"mnuExcelExport"};
  auto Made = std::make_shared<QPointer<TfrmExcelInterface>>();
  M.Create = [Made](IWindowHost& Host) {
    TfrmExcelInterface::TLinks Links;
    Links.Prompts = &Host.Prompts();
    IWindowHost* H = &Host;
    Links.ReadFile = [H] { return H->MainSettingsFile(); };
    Links.OwnFile = [H] { return H->OwnSettingsFile(); };
    Links.MakeSheet = [](const std::string& Connection, std::string& Why) {
      return MakeSpreadsheet(CalcOptionsFor(Connection), Why);
    };
    Links.SheetAvailable = [](std::string& Why) { return SpreadsheetAvailable(CalcOptionsFor(""), Why); };
    Links.WaitMs = SpreadsheetWaitMs();
    Links.ReleaseLimitMs = SpreadsheetReleaseMs();
    Links.FocusMain = [H] { H->MainWindow().activateWindow(); };
    Links.ReportModel = [](bool Rank) {
      // The best-lap and optimal-lap ranks are the model's own ranking, run
      // here so they stand for the session as it is now: the lap copies
      // carry the lap's race position until the ranking writes them (the
      // fast lap ranking asks for it too).
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (Rank) RecalcAllSectionBests();
      return CopyReportModel(ModelViewUnderLock());
    };
    Links.ReportLooks = [H] {
      const THostSettings S = H->Settings();
      TReportLooks L;
      L.TitleColor = Title;
      L.TeamCarColor = S.TeamCarColor;
      L.FollowCarsColor = S.HighlightColor;
      L.DefaultCarColor = DefaultCarColor;
      L.FollowCars = S.TeamCars;
      L.ReportsDigits = S.ReportsDigits;
      L.DecimalSeparator = LocaleDecimalSeparator();
      return L;
    };
    // The maps family draws the picture; found when the export runs.
    Links.MapPicture = [H] {
      ITrackMapPicture* Map = H->Services().Find<ITrackMapPicture>();
      return Map ? Map->Picture() : QImage();
    };
    Links.CopyToClipboard = [](const QImage& Picture) { CopyImageToClipboard(Picture); };
    // The whole result is read while the model is held; no query spans a
    // turn of the event loop.
    Links.SectorLogRows = [](const std::string& Section) {
      TModelReadGuard Guard;
      if (!SessionDatabase || !SessionDatabase->IsOpen()) throw DbError("The session database is not open.");
      return ReadSectorLogRows(*SessionDatabase, Section);
    };
    Links.SectorAverages = [](std::shared_ptr<DbTable>& Table, const TReportModel& Model,
                              const TAverageOptions& Options, const TReportLooks& Looks, TStartCell Start) {
      TModelReadGuard Guard;
      if (!SessionDatabase || !SessionDatabase->IsOpen()) throw DbError("The session database is not open.");
      const TEngineLookup EngineOf = [](const std::string& Class, const std::string& Number)
          -> std::optional<std::string> {
        if (!CompetitorsTable || !CompetitorsTable->Active()) return std::nullopt;
        const DbValue V = CompetitorsTable->Lookup("Class;Number", {DbValue(Class), DbValue(Number)}, "Engine");
        if (V.IsNull()) return std::nullopt;
        return V.AsString();
      };
      return SectorAveragesReport(*SessionDatabase, Table, AverageTableName(QCoreApplication::applicationPid()),
                                  Model, Options, Looks, Start, EngineOf);
    };
    QPointer<TfrmExcelInterface> W(new TfrmExcelInterface(std::move(Links), &Host.MainWindow()));
    W->hide();
    *Made = W;
    const auto Alive = FreedWithHost(Host, W);
    TLayoutWidget& L = LayoutWidgetOf(*W);
    RegisterWhileAlive(Host, "TfrmExcelInterface", W, &L, Alive);
    TMainHooks& Hooks = Host.Core().Hooks;
    Hooks.ExcelLinkExists = [W] { return bool(W); };
    // Asked for every car record under the model's lock: the box is found
    // once, here.
    QPointer<QCheckBox> ByClass(W->Check("ckClass"));
    Hooks.ExcelGapAhead = [ByClass] { return ByClass && ByClass->isChecked(); };
    Hooks.ExcelUpdateNewLaps = [W] {
      if (W) W->updateNewLaps = true;
    };
    // The supplier feed raises the flag on its own thread: the display
    // update passes it on to the window.
    Host.SetDisplayStep("ExcelExport", [W] {
      if (W && ExcelExportPending.exchange(false)) W->updateNewLaps = true;
    });
  };
  M.ClearAfter = [Made](bool) {
    if (!*Made) return;
    (*Made)->LastLapUpdated = 0;
    (*Made)->LastLapP1Updated = 0;
  };
  M.ShutDown = [Made] {
    if (!*Made) return;
    (*Made)->ShuttingDown = true;
    (*Made)->ReleaseSheet();
  };
  M.ReloadSettings = [Made](const IniFile&, const std::string&) {
    if (*Made) (*Made)->FormCreate();
  };
  return M;
}
