// The track map window as the setup dialog reaches it. Values are texts in
// the program's own notation ("." decimals, round-trip precision); the
// dialog shows them in the user's. Menu items by name read "1" or "0" and
// are set without running their handlers; operations run the window's own
// commands.
#include "windows/maps/window/TrackMapSetupPort.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QSignalBlocker>

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#include "common/Numeric.h"
#include "model/FeedBuffer.h"
#include "model/TrackSections.h"
#include "windows/frame/host/services/SetupPort.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// Seventeen significant digits are enough for a double to be read back unchanged; 0.1 becomes
// "0.10000000000000001". The longest such text has 24 characters, well within the buffer.
std::string RealText(double V) {
  char Buffer[40];
  std::snprintf(Buffer, sizeof Buffer, "%.17g", V);
  return Buffer;
}

// Joins name, size, colour and style with commas, such as "Sans,9,255,0". An unset font gives an
// empty text, which sets it apart from a chosen one.
std::string FontText(const std::optional<TLabelFont>& F) {
  if (!F) return "";
  return F->Name + "," + std::to_string(F->Size) + "," + std::to_string(F->Color) + "," + std::to_string(F->Style);
}

// Looks names up in tables of functions that return a pointer into the window or to a global. The
// functions are run at each access rather than the pointers being stored, because FormCreate can
// switch the window to another view.
class TTrackMapSetupPort : public ISetupPort {
 public:
  explicit TTrackMapSetupPort(TfrmCarTracker& W) : FW(&W) {}

  // Tries menu items first, then the real, whole and colour tables, then the names written out
  // below. An unknown name or a vanished window returns false and leaves Value as it was.
  bool Field(const std::string& Name, std::string& Value) override {
    if (!FW) return false;
    TfrmCarTracker& W = *FW;
    if (Name.rfind("mnu", 0) == 0) {
      QAction* A = W.Item(Name);
      if (!A) return false;
      Value = A->isChecked() ? "1" : "0";
      return true;
    }
    if (const auto R = Reals().find(Name); R != Reals().end()) {
      Value = RealText(*R->second(W));
      return true;
    }
    if (const auto I = Wholes().find(Name); I != Wholes().end()) {
      Value = std::to_string(*I->second(W));
      return true;
    }
    if (const auto C = Colors().find(Name); C != Colors().end()) {
      Value = std::to_string(*C->second(W));
      return true;
    }
    // CustomFont falls back to the view's font when the settings hold none; the other fonts read
    // as empty in that case.
    if (Name == "AlphaBlend") Value = W.AlphaBlend ? "1" : "0";
    else if (Name == "MapFont") Value = FontText(W.Settings.MapFont);
    else if (Name == "CarFont") Value = FontText(W.Settings.CarFont);
    else if (Name == "CustomFont") Value = FontText(W.Settings.CustomFont ? W.Settings.CustomFont
                                                                          : std::optional<TLabelFont>(W.View().CustomLabelFont));
    else if (Name == "TemperatureFont") Value = FontText(W.Settings.TemperatureFont);
    else if (Name == "TrackMapFile") {
      // TrackMapFile belongs to the shared model, so it is read under the lock. This waits for the
      // feed, unlike the window's own drawing, which gives up when the lock is taken.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Value = TrackMapFile.empty() ? MapShared.MapFileName : TrackMapFile;
    } else
      return false;
    return true;
  }

  // Stores a value without applying it to the screen; a later Run such as "DrawTrackMap" or
  // "ApplyWindowAlpha" does that. Colours, fonts and TrackMapFile can be read through Field but
  // are refused here.
  bool SetField(const std::string& Name, const std::string& Value) override {
    if (!FW) return false;
    TfrmCarTracker& W = *FW;
    if (Name.rfind("mnu", 0) == 0) {
      QAction* A = W.Item(Name);
      if (!A) return false;
      // The check alone: the item's own handler does not run.
      const QSignalBlocker Block(A);
      A->setChecked(Value == "1");
      return true;
    }
    if (const auto R = Reals().find(Name); R != Reals().end()) {
      double V = 0;
      // Parsed into a local first, so text that is not a number leaves the window's value
      // unchanged.
      if (!TryStrToFloat(Value, V)) return false;
      *R->second(W) = V;
      // The saved copies follow the live ones.
      if (Name == "CautionSpeed") W.Settings.CautionSpeed = V;
      // MinSpacing, Angle and CautionSpeed are read from the view while drawing but kept in
      // Settings as well, so both copies have to change together.
      if (Name == "MinSpacing") W.Settings.MinSpacing = V;
      if (Name == "Angle") W.Settings.Angle = V;
      return true;
    }
    if (const auto I = Wholes().find(Name); I != Wholes().end()) {
      int32_t V = 0;
      if (!TryStrToInt(Value, V)) return false;
      *I->second(W) = V;
      // The interval shown in the menu caption is still the old one at this point;
      // Run("RefreshInterval") brings it up to date.
      if (Name == "RefreshInterval") W.Settings.RefreshInterval = V;
      return true;
    }
    if (Name == "AlphaBlend") {
      W.AlphaBlend = Value == "1";
      return true;
    }
    return false;
  }

  void PaintField(const std::string&, unsigned) override {}

  // A name starting with "mnu" triggers the item and so runs its handler, which SetField avoids.
  // True means that the name was known, not that the operation succeeded.
  bool Run(const std::string& Operation) override {
    if (!FW) return false;
    TfrmCarTracker& W = *FW;
    // False skips the prompt: the interval already stored is put into the caption and the timer.
    if (Operation == "RefreshInterval") W.mnuRefreshIntervalClick(false);
    else if (Operation == "ApplyWindowAlpha") W.ApplyWindowAlpha();
    else if (Operation == "DrawTrackMap") W.RedrawAnalysis(true);
    else if (Operation == "LoadMap") W.LoadMapClick();
    else if (Operation == "UnstickCars") W.UnstickCars();
    else if (Operation == "SaveTrackDefinition") W.SaveWindowTrackDefinition();
    else if (QAction* A = Operation.rfind("mnu", 0) == 0 ? W.Item(Operation) : nullptr) A->trigger();
    else
      return false;
    return true;
  }

  QWidget* Page(const std::string&) override { return nullptr; }
  void ShowPage(const std::string&) override {}

 private:
  using TReal = std::function<double*(TfrmCarTracker&)>;
  using TWhole = std::function<int32_t*(TfrmCarTracker&)>;
  using TColour = std::function<uint32_t*(TfrmCarTracker&)>;
  // The table is built at the first call and kept. CautionSpeed, MinSpacing and Angle lead to the
  // view's live values, and the GPS calibration entries to globals that do not depend on the
  // window passed in.
  static const std::map<std::string, TReal>& Reals() {
    static const std::map<std::string, TReal> M = {
        {"CautionSpeed", [](TfrmCarTracker& W) { return &W.View().CautionSpeed; }},
        {"MinSpacing", [](TfrmCarTracker& W) { return &W.View().MinSpacing; }},
        {"SlowTheshold", [](TfrmCarTracker& W) { return &W.Settings.SlowThreshold; }},
        {"Angle", [](TfrmCarTracker& W) { return &W.View().Angle; }},
        {"SF_Longitude", [](TfrmCarTracker&) { return &SFLongitude; }},
        {"SF_Latitude", [](TfrmCarTracker&) { return &SFLatitude; }},
        {"LongitudeScale", [](TfrmCarTracker&) { return &LongitudeScale; }},
        {"LatitudeScale", [](TfrmCarTracker&) { return &LatitudeScale; }},
        {"RotationAdjustment", [](TfrmCarTracker&) { return &RotationAdjustment; }},
    };
    return M;
  }
  static const std::map<std::string, TWhole>& Wholes() {
    static const std::map<std::string, TWhole> M = {
        {"RefreshInterval", [](TfrmCarTracker& W) { return &W.RefreshInterval; }},
        {"CarAlpha", [](TfrmCarTracker& W) { return &W.Settings.CarAlpha; }},
        {"TrackWidth", [](TfrmCarTracker& W) { return &W.Settings.TrackWidth; }},
        {"WindowAlpha", [](TfrmCarTracker& W) { return &W.WindowAlpha; }},
    };
    return M;
  }
  // PitColor and DefaultCarColor come from MapShared, so they read the same through the port of
  // another map window; the remaining colours belong to this one.
  static const std::map<std::string, TColour>& Colors() {
    static const std::map<std::string, TColour> M = {
        {"TrackColor", [](TfrmCarTracker& W) { return &W.Settings.TrackColor; }},
        {"LabelColor", [](TfrmCarTracker& W) { return &W.Settings.LabelColor; }},
        {"BGColor", [](TfrmCarTracker& W) { return &W.Settings.BGColor; }},
        {"LeaderColor", [](TfrmCarTracker& W) { return &W.Settings.LeaderColor; }},
        {"SlowColor", [](TfrmCarTracker& W) { return &W.Settings.SlowColor; }},
        {"TeamCarColor", [](TfrmCarTracker& W) { return &W.Settings.TeamCarColor; }},
        {"PostPitCarColor", [](TfrmCarTracker& W) { return &W.Settings.PostPitCarColor; }},
        {"PitColor", [](TfrmCarTracker&) { return &MapShared.PitColor; }},
        {"DefaultCarColor", [](TfrmCarTracker&) { return &MapShared.DefaultCarColor; }},
    };
    return M;
  }

  // Becomes null when the window is destroyed, which the checks at the start of Field, SetField
  // and Run rely on.
  QPointer<TfrmCarTracker> FW;
};

}  // namespace

ISetupPort* TrackMapSetupPort(TfrmCarTracker& Window) {
  auto* Port = new TTrackMapSetupPort(Window);
  // The port is no QObject and has no parent, so this connection is what frees it. A caller must
  // not delete the pointer, nor keep using it once the window is gone.
  QObject::connect(&Window, &QObject::destroyed, [Port] { delete Port; });
  return Port;
}
