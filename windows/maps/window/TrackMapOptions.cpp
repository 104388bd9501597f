// The map window's look and maintenance commands: window and car
// transparency, the background picture, the caution and delta colours, the
// GPS car size and speed threshold, loading the window's settings from a
// template, releasing stuck cars, and the menu items that reach them.

#include <QFileInfo>
#include <QImageReader>

#include <array>
#include <mutex>

#include "engine/input/PeriodicTimer.h"
#include "generated/MenuNames.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "store/SessionDatabase.h"
#include "windows/maps/core/MapWindowCommands.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// The picture's path lives under this fixed section and key rather than under a window's own name,
// so map windows writing to the same file share one entry.
constexpr const char* kBackgroundSection = "TrackMap";
constexpr const char* kBackgroundKey = "BackgroundImage";

// The five delta colours in the order "Set All Delta Colors" asks them.
struct TDeltaItem {
  const char* Item;
  // Points at the model's own colour variable, so a write through it takes effect at once and
  // needs FeedBufferLock held.
  uint32_t* Color;
};
// The position in this array is also the index passed to DeltaColorChanged: DeltaR1 is 0 and
// DeltaG is 4. Reordering the entries would change what that hook receives.
std::array<TDeltaItem, 5> DeltaItems() {
  return {{{mnu::DeltaR1, &DeltaR1},
           {mnu::DeltaR2, &DeltaR2},
           {mnu::DeltaR3, &DeltaR3},
           {mnu::DeltaR, &DeltaR},
           {mnu::DeltaG, &DeltaG}}};
}

// Returns at once whether or not the lock was got, so a caller has to test owns_lock() before it
// touches the model. The mutex is recursive: a thread that already holds it gets it again.
std::unique_lock<std::recursive_mutex> TryMapModel() {
  return std::unique_lock<std::recursive_mutex>(FeedBufferLock, std::try_to_lock);
}

std::string NotAnInteger(const std::string& Text) { return "'" + Text + "' is not a valid integer value"; }

}  // namespace

// Needs both popup menus built beforehand, because the items are looked up by name here. An item
// the menu does not have is passed over without a message.
void TfrmCarTracker::BindLabelAndOptionCommands() {
  // The window is the context object of the connection, so Qt drops the connection when the window
  // is destroyed and the captured pointer is not used after that.
  auto Bind = [this](const TBuiltMenu& M, const char* Name, std::function<void()> Run) {
    if (QAction* A = M.Item(Name)) QObject::connect(A, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
  };
  Bind(Menu, mnu::Transparency, [this] { mnuTransparencyClick(); });
  Bind(Menu, mnu::CarTransparency, [this] { setCarTransparency(); });
  Bind(Menu, mnu::BackgroundImage, [this] { SetBackgroundImage(); });
  Bind(Menu, mnu::ClearBackgroundImage, [this] { ClearBackgroundImage(); });
  Bind(Menu, mnu::CautionColor, [this] { setCautionColor(); });
  // Six items share one handler and are told apart by name. The name is captured by value because
  // the loop variable is gone when the click comes.
  for (const char* Name : {mnu::SetAllDeltaColors, mnu::DeltaR1, mnu::DeltaR2, mnu::DeltaR3, mnu::DeltaR, mnu::DeltaG})
    Bind(Menu, Name, [this, Name] { setDeltaColors(Name); });
  Bind(Menu, mnu::GPSCarSize, [this] { mnuGPSCarSizeClick(); });
  Bind(Menu, mnu::GPSSpeedThreshold, [this] { setGPSSpeedThreshold(); });
  Bind(Menu, mnu::LoadSettings, [this] { mnuLoadSettingsClick(); });
  Bind(Menu, mnu::UnstickCars, [this] { UnstickCars(); });
  Bind(Menu, mnu::FlagTransparency, [this] { setFlagTransparency(); });
  Bind(Menu, mnu::AddCustom, [this] { addCustomLabel(); });
  Bind(Menu, mnu::LoadLabels, [this] { LoadLabelsClick(); });
  Bind(Menu, mnu::Print, [this] { PrintMapPage(true); });
  Bind(CustomLabelMenu, mnu::EditLabel, [this] { EditCustomLabel(); });
  Bind(CustomLabelMenu, mnu::LabelFont, [this] { SetIndividualCustomFont(); });
  Bind(CustomLabelMenu, mnu::DeleteLabel, [this] { DeleteCustomLabel(); });
  Bind(CustomLabelMenu, mnu::GPSLocation, [this] { mnuGPSLocationClick(); });
  // The shortcuts work while the map has the focus.
  for (const char* Name : {mnu::UnstickCars, mnu::Print})
    if (QAction* A = Menu.Item(Name)) {
      // This context looks at the widget that owns the action. The items otherwise belong to a
      // popup menu, so they are added to the window as well; without that the keys would not
      // answer to focus on the map.
      A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(A);
    }
  tmrHideCursor.setInterval(5000);
  tmrHideCursor.stop();
  QObject::connect(&tmrHideCursor, &QTimer::timeout, this, [this] { tmrHideCursorTimer(); });
}

// A hook wins even when it returns an empty name; without one the base name gets ".ini", so "maps"
// gives "maps.ini". An empty result means there is no file to write, and the callers here then
// skip saving.
std::string TfrmCarTracker::SettingsFileToWrite() const {
  if (CommandHooks.SettingsFile) return CommandHooks.SettingsFile();
  return SettingsBase.empty() ? std::string() : SettingsBase + ".ini";
}

std::string TfrmCarTracker::SettingsFileToRead() const {
  return CommandHooks.SettingsFileToRead ? CommandHooks.SettingsFileToRead() : SettingsFileToWrite();
}

// The redraw flag is set before the lock is tried. When the feed holds the model, or there is no
// image yet, the request therefore stays standing for a later tick instead of being lost.
void TfrmCarTracker::DrawTrackNow() {
  View().RedrawTrack = true;
  if (!TargetImage) return;
  if (auto Lock = TryMapModel(); Lock.owns_lock())
    Renderer().DrawTrackMap(nullptr, 0, 0, TargetImage->width(), TargetImage->height());
}

// ---- Opacity -----------------------------------------------------------------

void TfrmCarTracker::mnuTransparencyClick() {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  const std::string Answer =
      P->InputBox("Set Transparency", "Transparency (0..100%)", std::to_string(WindowAlphaPercent(WindowAlpha)));
  // An answer that is no whole number leaves the opacity as it was, without a message; the car
  // transparency below reports the same case.
  const std::optional<int32_t> Percent = WholeNumberAnswer(Answer);
  if (!Percent) return;
  const TWindowAlpha A = WindowAlphaFromPercent(*Percent);
  WindowAlpha = A.Alpha;
  // One percentage yields two values, the alpha and whether blending is on. ApplyWindowAlpha reads
  // both, so they are stored together before it runs.
  AlphaBlend = A.Blend;
  ApplyWindowAlpha();
}

void TfrmCarTracker::ApplyWindowAlpha() { setWindowOpacity(WindowOpacity(TWindowAlpha{WindowAlpha, AlphaBlend})); }

void TfrmCarTracker::setCarTransparency() {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  const std::string Answer =
      P->InputBox("Car Transparency", "Car Transparency (%)", std::to_string(MapCarAlphaPercent(Settings.CarAlpha)));
  const std::optional<int32_t> Percent = WholeNumberAnswer(Answer);
  if (!Percent) {
    P->ShowMessage(NotAnInteger(Answer), TMessageKind::Error);
    return;
  }
  // The prompt speaks in percent while the setting holds an alpha value, so the answer is
  // converted here as the current value was converted for the prompt. ApplyOptions then copies it
  // to the renderer.
  Settings.CarAlpha = MapCarAlphaFromPercent(*Percent);
  ApplyOptions();
  View().RedrawTrack = true;
}

// ---- Background picture ------------------------------------------------------

bool TfrmCarTracker::LoadBackgroundImage(const std::string& Path) {
  QImageReader Reader(QString::fromStdString(Path));
  QImage Picture;
  if (!Reader.read(&Picture) || Picture.isNull()) {
    // A failed read also drops the picture shown so far, which is why SetBackgroundImage redraws
    // the track after a failure.
    Renderer().BackgroundBitmap = QImage();
    return false;
  }
  // Drawn every time the track layer is: in a format the layer draws
  // without converting (a JPEG's 32-bit RGB already is one).
  if (Picture.format() != QImage::Format_RGB32 && Picture.format() != QImage::Format_ARGB32_Premultiplied)
    Picture.convertTo(QImage::Format_ARGB32_Premultiplied);
  Renderer().BackgroundBitmap = std::move(Picture);
  return true;
}

void TfrmCarTracker::SetBackgroundImage() {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  TFileRequest Request;
  Request.Caption = "Open";
  Request.Filter = "Image Files (*.bmp *.jpg *.gif);;All Files (*)";
  Request.FileName = IniFile(SettingsFileToRead()).ReadString(kBackgroundSection, kBackgroundKey, "");
  std::string Path;
  // A cancelled dialog, or a path that is not a regular file, ends here with the present picture
  // and settings untouched.
  if (!P->OpenFileDialog(Request, Path) || !QFileInfo(QString::fromStdString(Path)).isFile()) return;
  if (!LoadBackgroundImage(Path)) {
    P->ShowMessage("Error opening Background Image:" + Path + ". Please check file and file format.",
                   TMessageKind::Error);
    DrawTrackNow();
    return;
  }
  // The path goes to the main settings file, never to the executable's own
  // ".ini" (its folder may be read-only): reads find the main file first.
  const std::string File = SettingsFileToWrite();
  // The picture is decoded before this point, so a file that cannot be read as an image does not
  // get its path saved. Without a settings file the picture is still used, but not remembered.
  if (!File.empty()) {
    IniFile Ini(File);
    std::string Error;
    // A settings file that is there but did not read is not replaced by one
    // holding only the picture's path.
    if (!Ini.LoadError().empty()) {
      P->ShowMessage("The settings file \"" + File + "\" could not be read, so the background image is not saved: " +
                         Ini.LoadError(),
                     TMessageKind::Error);
    } else {
      Ini.WriteString(kBackgroundSection, kBackgroundKey, Path);
      if (!Ini.UpdateFile(&Error))
        P->ShowMessage("The background image could not be saved to \"" + File + "\": " + Error,
                       TMessageKind::Error);
    }
  }
  // Reached after a failed save too: the picture then stays in use for this window although the
  // file does not name it.
  Settings.BackgroundImage = Path;
  DrawTrackNow();
}

void TfrmCarTracker::ClearBackgroundImage() {
  const std::string File = SettingsFileToWrite();
  if (!File.empty()) {
    IniFile Ini(File);
    // A main settings file that is not there stays so: an empty one would
    // hide the executable's own settings from later reads.
    if (Ini.LoadError().empty() && Ini.ValueExists(kBackgroundSection, kBackgroundKey)) {
      // The file is rewritten just when the key was there to remove, so clearing without a stored
      // picture leaves it untouched.
      Ini.DeleteKey(kBackgroundSection, kBackgroundKey);
      Ini.UpdateFile();
    }
  }
  Renderer().BackgroundBitmap = QImage();
  Settings.BackgroundImage.clear();
  DrawTrackNow();
}

// ---- Colours -------------------------------------------------------------------

void TfrmCarTracker::setCautionColor() {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  // The dialog edits a local copy, so cancelling it leaves the setting unchanged.
  uint32_t Color = Settings.CautionColor;
  if (!P->ColorDialog(Color)) return;
  Settings.CautionColor = Color;
  ApplyOptions();
  DrawTrackNow();
}

void TfrmCarTracker::setDeltaColors(const std::string& Sender) {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  if (Sender == mnu::SetAllDeltaColors) {
    // Calls this method again with the name of a single colour, giving five dialogs in a row.
    // Cancelling one skips that colour and goes on to the next.
    for (const TDeltaItem& D : DeltaItems()) setDeltaColors(D.Item);
    return;
  }
  const auto Items = DeltaItems();
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Sender != Items[i].Item) continue;
    uint32_t Color = 0;
    {
      // The lock covers the copy alone. Holding it while the dialog is open would block the feed
      // for as long as the user takes to choose.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Color = *Items[i].Color;
    }
    if (!P->ColorDialog(Color)) return;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      *Items[i].Color = Color;
    }
    // Called with the lock released and the new colour stored. For DeltaR the hook gets index 3.
    if (CommandHooks.DeltaColorChanged) CommandHooks.DeltaColorChanged(static_cast<int32_t>(i), Color);
    View().RedrawTrack = true;
    return;
  }
}

// ---- GPS -------------------------------------------------------------------------

void TfrmCarTracker::mnuGPSCarSizeClick() {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  const std::string Answer =
      P->InputBox("GPS Car Size", "Enter size of GPS cars in pixels", std::to_string(Settings.GPSSize));
  const std::optional<int32_t> Size = WholeNumberAnswer(Answer);
  if (!Size) {
    P->ShowMessage(NotAnInteger(Answer), TMessageKind::Error);
    return;
  }
  Settings.GPSSize = *Size;
  // Hands the size to the renderer. The GPS cars are drawn by the refresh rather than with the
  // track layer, so no track redraw is asked for.
  ApplyOptions();
}

void TfrmCarTracker::setGPSSpeedThreshold() {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  const std::string Answer = P->InputBox("GPS Speed Threshold", "Enter speed below which will render GPS position",
                                         GeneralNumberText(Settings.GPSSpeedThreshold));
  const std::optional<double> Speed = NumberAnswer(Answer);
  if (!Speed) return;
  Settings.GPSSpeedThreshold = *Speed;
  // DrawGPSCars compares against the view's copy, and ApplyOptions does not carry this value over,
  // so both copies are written here.
  View().GPSSpeedThreshold = *Speed;
}

// ---- Settings, stuck cars, flag ----------------------------------------------------

void TfrmCarTracker::mnuLoadSettingsClick() {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  TFileRequest Request;
  Request.Caption = "Open";
  Request.Filter = "Template File (*.ini);;All Files (*)";
  Request.FileName = SettingsFileToRead();
  std::string Path;
  if (!P->OpenFileDialog(Request, Path)) return;
  // The empty section name makes LoadWindowSettings read the section called after this window, so
  // the template has to hold one of that name.
  LoadWindowSettings(IniFile(Path), "");
}

void TfrmCarTracker::UnstickCars() {
  // Queued through WriteModel, so the reset still happens when the feed holds the model at the
  // moment of the click. ViewCompetitors is tested inside because the write may run later.
  WriteModel([] {
    if (ViewCompetitors)
      for (TCompetitorInfo& Car : *ViewCompetitors) Car.Live.LastLineElapsed = 0;
    for (TTimeLine& Line : TrackData.TimeLines) Line.LastCrossingElapsed = 0;
  });
  // A drawing that never ended keeps the busy flag: released here.
  View().Resizing = false;
  // Starts the ticks again if the timer was off. During a comparison the tick itself returns
  // early, so nothing is drawn then.
  DisplayTimer->SetEnabled(true);
}

void TfrmCarTracker::setFlagTransparency() {
  // Asked, not applied: the flag picture has no opacity of its own.
  if (IUserPrompts* P = CommandHooks.Prompts) P->InputBox("Set Transparency", "Transparency (0..100%)", "100");
}

void TfrmCarTracker::tmrHideCursorTimer() {}
