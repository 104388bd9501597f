// The map window's look and maintenance commands through its menu, with
// scripted prompts: transparency, the background picture and its settings
// key, the colours, the GPS values, template settings and stuck cars.

#include "tests/windows/maps/window/TrackMapCommandsFixture.h"

#include "engine/input/PeriodicTimer.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"

namespace {

using TPA = TPromptAnswer;

// These tests run the window's appearance and maintenance commands with queued prompt answers and
// check that a valid answer reaches the settings and, where it matters, the renderer, the view or
// the settings file. Cancelled or unreadable answers are mixed in to show what stays unchanged.
// Several tests queue all answers at once, so the calls must come in the same order as the
// answers. WriteBytes puts raw bytes into a file, in binary mode so that nothing is translated,
// for the pictures and settings files the tests need.
void WriteBytes(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

// A 1 x 1 GIF: Qt reads GIF but cannot write it.
const std::string kOnePixelGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43);

TEST_F(TrackMapCommandsTest, WindowTransparencyFromItsPercentage) {
  Make(false);
  struct Case {
    const char* Answer;
    int32_t Alpha;
    bool Blend;
    double Opacity;
  };
  // Half of 255 is 127.5, stored as 128. Zero does not make the window invisible: it ends at 255
  // without blending, just as 100 does.
  for (const Case& c : {Case{"100", 255, false, 1.0}, Case{"50", 128, true, 128 / 255.0}, Case{"0", 0, false, 1.0}}) {
    Prompts.Expect(TPA::Input(c.Answer));
    W->Item("mnuTransparency")->trigger();
    EXPECT_EQ(W->WindowAlpha, c.Alpha) << c.Answer;
    EXPECT_EQ(W->AlphaBlend, c.Blend) << c.Answer;
    // Compared with a tolerance, since a window's opacity may be held in coarser steps than a
    // double.
    EXPECT_NEAR(W->windowOpacity(), c.Opacity, 1e-3) << c.Answer;
    EXPECT_TRUE(W->isVisible());
  }
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Set Transparency");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Transparency (0..100%)");
  // Each prompt proposes the result of the one before, so the order of the cases matters. The
  // third turns the stored 128 back into a percentage: 128 * 100 / 255 is about 50.
  EXPECT_EQ(Prompts.Asked()[1].Shown, "100");
  EXPECT_EQ(Prompts.Asked()[2].Shown, "50");
  // Not a whole number: nothing changes. Every show applies the opacity again.
  W->WindowAlpha = 128;
  // Set by hand, because the last case above left the window opaque with blending off.
  W->AlphaBlend = true;
  Prompts.Expect(TPA::Input("half"));
  W->mnuTransparencyClick();
  EXPECT_EQ(W->WindowAlpha, 128);
  // Put back to opaque so that only FormShow can bring the opacity to 128 / 255 again.
  W->setWindowOpacity(1.0);
  W->FormShow();
  EXPECT_NEAR(W->windowOpacity(), 128 / 255.0, 1e-3);
}

TEST_F(TrackMapCommandsTest, CarTransparencyGPSCarSizeAndSpeedThreshold) {
  Make(false);
  Prompts.Expect({TPA::Input("5"), TPA::Input("100"), TPA::Input("lots")});
  W->Item("mnuCarTransparency")->trigger();
  // Straight scaling of 5 % would give about 13, yet 25 is stored, so a low answer is not taken as
  // it is.
  EXPECT_EQ(W->Settings.CarAlpha, 25);
  W->setCarTransparency();
  EXPECT_EQ(W->Settings.CarAlpha, 255);
  // The renderer draws from its own copy of the look, so a new setting has to reach it as well.
  EXPECT_EQ(W->Renderer().Look.CarAlpha, 255);
  W->setCarTransparency();
  EXPECT_EQ(W->Settings.CarAlpha, 255);
  const auto Asked = Prompts.Asked(TPromptKind::InputBox);
  EXPECT_EQ(Asked[0].Caption, "Car Transparency");
  EXPECT_EQ(Asked[0].Text, "Car Transparency (%)");
  // 191 * 100 / 255 is 74.9, shown as 75.
  EXPECT_EQ(Asked[0].Shown, "75");  // 191 at creation
  EXPECT_EQ(Asked[2].Shown, "100");
  EXPECT_EQ(Prompts.Asked(TPromptKind::Message).back().Text, "'lots' is not a valid integer value");

  Prompts.Expect({TPA::Input("12"), TPA::Input("big")});
  W->Item("mnuGPSCarSize")->trigger();
  EXPECT_EQ(W->Settings.GPSSize, 12);
  EXPECT_EQ(W->Renderer().Look.GPSSize, 12);
  W->mnuGPSCarSizeClick();
  EXPECT_EQ(W->Settings.GPSSize, 12);
  // The last prompt recorded is the error message, which came after the input box.
  EXPECT_EQ(Prompts.Asked().back().Text, "'big' is not a valid integer value");

  Prompts.Expect({TPA::Input("22.5"), TPA::Input("slow")});
  W->Item("mnuGPSSpeedThreshold")->trigger();
  EXPECT_DOUBLE_EQ(W->Settings.GPSSpeedThreshold, 22.5);
  EXPECT_DOUBLE_EQ(W->View().GPSSpeedThreshold, 22.5);
  W->setGPSSpeedThreshold();
  EXPECT_DOUBLE_EQ(W->View().GPSSpeedThreshold, 22.5);
  // Here the last thing recorded is the input box itself, proposing the 22.5 accepted before. So
  // "slow" is dropped without a message, unlike the bad car size above.
  EXPECT_EQ(Prompts.Asked().back().Caption, "GPS Speed Threshold");
  EXPECT_EQ(Prompts.Asked().back().Shown, "22.5");
}

TEST_F(TrackMapCommandsTest, BackgroundPicturesTheirErrorsAndTheSettingsKey) {
  Make(false);
  QImage Picture(64, 48, QImage::Format_RGB32);
  Picture.fill(Qt::darkGreen);
  ASSERT_TRUE(Picture.save(QString::fromStdString(PathOf("field.bmp"))));
  ASSERT_TRUE(Picture.save(QString::fromStdString(PathOf("field.jpg")), "JPG"));
  WriteBytes(PathOf("pixel.gif"), kOnePixelGif);
  // The file exists but no picture can be decoded from it, which leads to the load error and not
  // to the case of a missing file.
  WriteBytes(PathOf("broken.jpg"), "\xff\xd8\xff\xe0 not a picture");
  struct Case {
    const char* File;
    QSize Size;
  };
  // Each turn also leaves its path in the settings file, where the next dialog picks it up. The
  // last one, pixel.gif, is the path the failing cases below must preserve.
  for (const Case& c : {Case{"field.bmp", {64, 48}}, Case{"field.jpg", {64, 48}}, Case{"pixel.gif", {1, 1}}}) {
    Prompts.Expect(TPA::OpenFile(PathOf(c.File)));
    W->Item("mnuBackgroundImage")->trigger();
    EXPECT_EQ(W->Renderer().BackgroundBitmap.size(), c.Size) << c.File;
    EXPECT_EQ(IniFile(MainIni).ReadString("TrackMap", "BackgroundImage", ""), PathOf(c.File));
  }
  const auto Dialogs = Prompts.Asked(TPromptKind::OpenFile);
  EXPECT_EQ(Dialogs[1].Shown, PathOf("field.bmp"));  // the dialog starts at the key
  // A file that cannot be read: the message, no picture, the old path kept.
  Prompts.Expect(TPA::OpenFile(PathOf("broken.jpg")));
  W->SetBackgroundImage();
  EXPECT_EQ(Prompts.Asked(TPromptKind::Message).back().Text,
            "Error opening Background Image:" + PathOf("broken.jpg") + ". Please check file and file format.");
  // The picture shown and the stored path part here: the failed load drops the bitmap, while the
  // key still names pixel.gif.
  EXPECT_TRUE(W->Renderer().BackgroundBitmap.isNull());
  EXPECT_EQ(IniFile(MainIni).ReadString("TrackMap", "BackgroundImage", ""), PathOf("pixel.gif"));
  // Cancelled, or a file that is not there: nothing changes.
  Prompts.Expect({TPA::Cancelled(TPromptKind::OpenFile), TPA::OpenFile(PathOf("missing.bmp"))});
  // The first call takes the cancelled answer, the second the missing file.
  W->SetBackgroundImage();
  W->SetBackgroundImage();
  EXPECT_EQ(IniFile(MainIni).ReadString("TrackMap", "BackgroundImage", ""), PathOf("pixel.gif"));
  // "Clear Image" deletes the key.
  W->LoadBackgroundImage(PathOf("field.bmp"));
  W->Item("mnuClearBackgroundImage")->trigger();
  // A picture was loaded just before, so an empty bitmap here is the work of the command.
  EXPECT_TRUE(W->Renderer().BackgroundBitmap.isNull());
  // Asks whether the key exists, since reading it could not tell a deleted key from an empty one.
  EXPECT_FALSE(IniFile(MainIni).ValueExists("TrackMap", "BackgroundImage"));
}

TEST_F(TrackMapCommandsTest, OnlyTheExecutablesFileExistsThePathGoesToTheMainFile) {
  Make(false);
  // ReadIni is a second settings file, read while the main one does not exist. It must never be
  // written to.
  ReadIni = PathOf("korvane_exe.ini");
  const std::string Before = "[TrackMap]\nBackgroundImage=" + PathOf("old.bmp") + "\nCarAlpha=100\n";
  WriteBytes(ReadIni, Before);
  QImage Picture(8, 8, QImage::Format_RGB32);
  Picture.fill(Qt::blue);
  ASSERT_TRUE(Picture.save(QString::fromStdString(PathOf("new.bmp"))));
  // Precondition for the whole test: with a main file present the old path would not be looked up
  // in ReadIni.
  ASSERT_FALSE(std::filesystem::exists(MainIni));
  Prompts.Expect(TPA::OpenFile(PathOf("new.bmp")));
  W->SetBackgroundImage();
  // The old path was found in ReadIni, though the new one is then written to MainIni.
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile)[0].Shown, PathOf("old.bmp"));
  // The whole text is compared, so a rewritten file would be noticed even if the picture's key had
  // kept its value.
  EXPECT_EQ(FileText(ReadIni), Before);
  EXPECT_EQ(IniFile(MainIni).ReadString("TrackMap", "BackgroundImage", ""), PathOf("new.bmp"));
  // Clearing with no main file creates none.
  std::filesystem::remove(MainIni);
  W->ClearBackgroundImage();
  EXPECT_FALSE(std::filesystem::exists(MainIni));
  EXPECT_EQ(FileText(ReadIni), Before);
}

TEST_F(TrackMapCommandsTest, CautionAndDeltaColours) {
  Make(false);
  // The cancelled second choice must leave the first one standing.
  Prompts.Expect({TPA::ColorChoice(0x123456), TPA::Cancelled(TPromptKind::Color)});
  W->Item("mnuCautionColor")->trigger();
  EXPECT_EQ(W->Settings.CautionColor, 0x123456u);
  EXPECT_EQ(W->Renderer().Look.CautionColor, 0x123456u);
  W->setCautionColor();
  EXPECT_EQ(W->Settings.CautionColor, 0x123456u);

  // Five different starting values, none of them equal to a colour chosen below, so a kept colour
  // can be told from a set one.
  DeltaR1 = 255;
  DeltaR2 = 17919;
  DeltaR3 = 42495;
  DeltaR = 13353215;
  DeltaG = 32768;
  // "Set All" asks the five in turn; a cancelled one keeps its colour.
  Prompts.Expect({TPA::ColorChoice(1), TPA::Cancelled(TPromptKind::Color), TPA::ColorChoice(3), TPA::ColorChoice(4),
                  TPA::ColorChoice(5)});
  W->Item("mnuSetAllDeltaColors")->trigger();
  EXPECT_EQ(DeltaR1, 1u);
  EXPECT_EQ(DeltaR2, 17919u);
  EXPECT_EQ(DeltaR3, 3u);
  EXPECT_EQ(DeltaR, 4u);
  EXPECT_EQ(DeltaG, 5u);
  // Each entry is the colour's index and its new value, in the order asked. Index 1 is absent
  // because DeltaR2 was cancelled: a kept colour reports no change.
  EXPECT_EQ(DeltaChanges, (std::vector<std::string>{"0=1", "2=3", "3=4", "4=5"}));
  Prompts.Expect(TPA::ColorChoice(77));
  W->Item("mnuDeltaR2")->trigger();
  // Its own menu item sets the colour that "Set All" had skipped, and reports it under index 1.
  EXPECT_EQ(DeltaR2, 77u);
  EXPECT_EQ(DeltaChanges.back(), "1=77");
}

TEST_F(TrackMapCommandsTest, UnstickCarsTemplateSettingsAndTheFlagItem) {
  Make(false);
  {
    // The competitors and time lines are shared with the feed, so they are filled under its lock.
    // The block ends before the command is triggered, which releases the lock.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const char* N : {"7", "12"}) {
      TCompetitorInfo C{};
      C.Number = N;
      C.Live.LastLineElapsed = 5000;
      LiveCompetitors.push_back(C);
    }
    TTimeLine Line{};
    Line.Name = "SF";
    Line.LastCrossingElapsed = 9000;
    // Times are set on both competitors and on the line, so the zeros checked below show that the
    // command reached each of them.
    TrackData.TimeLines = {Line};
  }
  W->View().Resizing = true;  // a drawing that never ended
  // Switched off so that finding it enabled afterwards proves the command started it.
  W->DisplayTimer->SetEnabled(false);
  W->Item("mnuUnstickCars")->trigger();
  EXPECT_EQ(LiveCompetitors[0].Live.LastLineElapsed, 0);
  EXPECT_EQ(LiveCompetitors[1].Live.LastLineElapsed, 0);
  EXPECT_EQ(TrackData.TimeLines[0].LastCrossingElapsed, 0);
  EXPECT_FALSE(W->View().Resizing);
  EXPECT_TRUE(W->DisplayTimer->Enabled());
  EXPECT_EQ(W->Item("mnuUnstickCars")->shortcut(), QKeySequence("Ctrl+U"));

  // "Load Settings" reads the window's section of the chosen template.
  IniFile Template(PathOf("race.ini"));
  Template.WriteInteger("Map_0", "CarAlpha", 99);
  Template.WriteInteger("TrackMap", "CarAlpha", 99);
  // The template must be on disk before the command runs, as the window opens it by its path.
  ASSERT_TRUE(Template.UpdateFile());
  Prompts.Expect(TPA::OpenFile(PathOf("race.ini")));
  W->Item("mnuLoadSettings")->trigger();
  EXPECT_EQ(W->Settings.CarAlpha, 99);
  // The dialog starts at the main settings file, but the values are read from the file chosen in
  // it.
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile)[0].Shown, MainIni);

  // The flag's transparency is asked and applies nothing; the cursor timer is off.
  Prompts.Expect(TPA::Input("40"));
  W->Item("mnuFlagTransparency")->trigger();
  EXPECT_EQ(Prompts.Asked().back().Caption, "Set Transparency");
  EXPECT_FALSE(W->tmrHideCursor.isActive());
  EXPECT_EQ(W->tmrHideCursor.interval(), 5000);
}

TEST_F(TrackMapCommandsTest, EveryCommandIsReachableFromTheMenu) {
  Make(true);
  for (const char* Name : {"mnuTransparency", "mnuCarTransparency", "mnuBackgroundImage", "mnuClearBackgroundImage",
                           "mnuCautionColor", "mnuSetAllDeltaColors", "mnuDeltaR1", "mnuDeltaR2", "mnuDeltaR3",
                           "mnuDeltaR", "mnuDeltaG", "mnuGPSCarSize", "mnuGPSSpeedThreshold", "mnuLoadSettings",
                           "mnuUnstickCars", "mnuFlagTransparency", "mnuAddCustom", "mnuLoadLabels", "mnuPrint"}) {
    QAction* A = W->Item(Name);
    // Stops the test at a missing item, with its name, before the pointer is used below.
    ASSERT_NE(A, nullptr) << Name;
    EXPECT_TRUE(A->isEnabled()) << Name;
  }
  // The commands for a single custom label live in a menu of their own and not in the window's
  // main one.
  for (const char* Name : {"mnuEditLabel", "mnuDeleteLabel", "mnuGPSLocation"}) {
    ASSERT_NE(W->CustomLabelMenu.Item(Name), nullptr) << Name;
    EXPECT_TRUE(W->CustomLabelMenu.Item(Name)->isEnabled()) << Name;
  }
  EXPECT_EQ(W->Item("mnuFlagTransparency")->text(), "Tranparency");
}

}  // namespace
