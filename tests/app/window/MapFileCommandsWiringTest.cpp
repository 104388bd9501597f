// The map's own file commands in the real main window, for a new user:
// "Load Map" on the primary map and on an extra map (which reloads the
// primary too, while an extra map shown again takes the map in use), "Save"
// > "Settings" into the main settings file and "CarColors.ini", and a
// custom label's "Font".
#include "MainWindowFixture.h"

#include <QLabel>
#include <QTest>

#include <cmath>

#include "model/TrackSections.h"
#include "platform/sys/Registry.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

std::string FileText(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

class MapFileCommandsWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      TrackMapFile.clear();
    }
    TrackPoints.clear();
    PitPoints.clear();
    PrimaryMapView = TMapViewState{};
    PrimaryMapView.Primary = true;
    TMainWindowTest::TearDown();
  }
  TfrmCarTracker* MapOf(ILayoutWindow* W) {
    auto* L = dynamic_cast<TLayoutWidget*>(W);
    return L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
  }
  TfrmCarTracker* Primary() { return MapOf(Main->Windows().Registry.Window("PrimaryTrackMap")); }
  TfrmCarTracker* Extra(size_t Slot) {
    const auto Maps = Main->Windows().Registry.List(TWindowList::Maps);
    return Slot < Maps.size() ? MapOf(Maps[Slot]) : nullptr;
  }
  // A round track of Points points (one a metre) in the maps folder, with
  // Definition beside it when given.
  std::string WriteMap(const std::string& Stem, int Points, const std::string& Definition = "") {
    const std::string Folder = PathOf("maps") + "/";
    std::filesystem::create_directories(Folder);
    const double Radius = Points / (2 * M_PI);
    {
      std::ofstream Out(Folder + Stem + ".csv");
      for (int I = 0; I < Points; ++I)
        Out << "p," << I << "," << Radius * std::cos(I / Radius) << "," << Radius * std::sin(I / Radius) << "\n";
      Out << "\n";
    }
    if (!Definition.empty()) std::ofstream(Folder + Stem + ".ini") << Definition;
    return Folder + Stem + ".csv";
  }
  // "Load Map" of Map, answered with File (empty: cancelled); the name the
  // dialog proposed.
  std::string LoadMapOn(TfrmCarTracker& Map, const std::string& File) {
    QAction* Item = Map.Item("mnuLoadMap");
    EXPECT_NE(Item, nullptr);
    if (!Item) return "";
    EXPECT_TRUE(Item->isEnabled());
    Prompts.Expect(File.empty() ? TPromptAnswer::Cancelled(TPromptKind::OpenFile) : TPromptAnswer::OpenFile(File));
    Item->trigger();
    EXPECT_TRUE(Prompts.AllAnswered());
    for (size_t I = Prompts.Asked().size(); I-- > 0;)
      if (Prompts.Asked()[I].Kind == TPromptKind::OpenFile) return Prompts.Asked()[I].Shown;
    return "";
  }
};

// The primary map's "Load Map" reads the file, lays the map out and keeps
// the choice in the main settings file. An extra map takes the map in use
// when it is shown, so its own dialog proposes that file, also after the
// primary loaded another while it was closed; its "Load Map" loads the
// primary map too, and both draw the map just read.
TEST_F(MapFileCommandsWiringTest, LoadMapOnThePrimaryAndOnAnExtraMap) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* Map = Primary();
  ASSERT_NE(Map, nullptr);
  const std::string Small = WriteMap("small", 301), Large = WriteMap("large", 1201);
  LoadMapOn(*Map, Small);
  ASSERT_EQ(TrackPoints.size(), 301u);
  EXPECT_EQ(Map->View().TrackScreenPoints.size(), 301u);
  EXPECT_GT(Map->View().Scale, 0);
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("TrackMap", "filename", ""), "small.csv");

  QAction* Add = Action("mnuAddMap");
  ASSERT_NE(Add, nullptr);
  Add->trigger();
  TfrmCarTracker* Other = Extra(0);
  ASSERT_NE(Other, nullptr);
  ASSERT_TRUE(Other->isVisible());
  EXPECT_EQ(LoadMapOn(*Other, ""), Small);

  Other->close();
  LoadMapOn(*Map, Large);
  ASSERT_EQ(TrackPoints.size(), 1201u);
  Add->trigger();
  ASSERT_EQ(Extra(0), Other);
  ASSERT_TRUE(Other->isVisible());
  EXPECT_EQ(LoadMapOn(*Other, Small), Large);
  EXPECT_EQ(TrackPoints.size(), 301u);
  EXPECT_EQ(Map->View().TrackScreenPoints.size(), 301u);
  EXPECT_EQ(Other->View().TrackScreenPoints.size(), 301u);
  EXPECT_GT(Other->View().Scale, 0);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(TrackMapFile, Small);
  }
}

// "Load Map" keeps the maps folder in the registry; a registry file that
// cannot be written (a folder in its place) is said with its reason, and
// the map is loaded all the same.
TEST_F(MapFileCommandsWiringTest, LoadMapSaysWhyTheRegistryIsNotWritten) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* Map = Primary();
  ASSERT_NE(Map, nullptr);
  const std::string Registry = RegistryFile();
  const std::string Kept = FileText(Registry);
  std::filesystem::remove(Registry);
  std::filesystem::create_directory(Registry);
  const size_t Before = Prompts.Asked().size();
  LoadMapOn(*Map, WriteMap("oval", 401));
  std::filesystem::remove_all(Registry);
  std::ofstream(Registry) << Kept;
  EXPECT_GE(TrackPoints.size(), 401u);
  std::vector<std::string> Said;
  for (size_t I = Before; I < Prompts.Asked().size(); ++I)
    if (Prompts.Asked()[I].Kind == TPromptKind::Message) Said.push_back(Prompts.Asked()[I].Text);
  ASSERT_EQ(Said.size(), 1u);
  EXPECT_EQ(Said[0].rfind("The maps folder \"" + PathOf("maps") + "/\" could not be saved in the registry: Cannot write " +
                              Registry + ": ",
                          0),
            0u)
      << Said[0];
}

// "Save" > "Settings" writes the map's settings (a colour changed, the map
// file loaded since the start) into the main settings file and the default
// car colour into "CarColors.ini". A main settings file that is there but
// cannot be read (a folder in its place) is named in a message and left as
// it is, and the car colour is saved all the same.
TEST_F(MapFileCommandsWiringTest, SaveSettingsWritesTheMapsSettingsOrSaysWhyNot) {
  struct Case {
    const char* What;
    bool Unreadable;
  } Cases[] = {{"readable", false}, {"unreadable", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Seed("");
    Start({"-offline"});
    TfrmCarTracker* Map = Primary();
    ASSERT_NE(Map, nullptr);
    LoadMapOn(*Map, WriteMap("oval", 601));
    Prompts.Expect(TPromptAnswer::ColorChoice(0x00123456));
    Map->Item("mnuTrackColor")->trigger();
    const std::string Settings = PathOf("korvane.ini");
    const std::string SettingsText = FileText(Settings);
    if (C.Unreadable) {
      std::filesystem::remove(Settings);
      std::filesystem::create_directory(Settings);
    }
    QAction* Save = Map->Item("mnuSaveMapSettings");
    ASSERT_NE(Save, nullptr);
    ASSERT_TRUE(Save->isEnabled());
    const size_t Before = Prompts.Asked().size();
    Save->trigger();
    size_t Naming = 0;
    for (size_t I = Before; I < Prompts.Asked().size(); ++I)
      Naming += Prompts.Asked()[I].Text.find(Settings) != std::string::npos;
    if (C.Unreadable) {
      EXPECT_EQ(Naming, 1u);
      EXPECT_TRUE(std::filesystem::is_directory(Settings));
      std::filesystem::remove_all(Settings);
      std::ofstream(Settings) << SettingsText;
    } else {
      EXPECT_EQ(Naming, 0u);
      const IniFile Ini(Settings);
      EXPECT_EQ(Ini.ReadInteger("TrackMap", "TrackColor", 0), 0x00123456);
      EXPECT_EQ(Ini.ReadString("TrackMap", "filename", ""), "oval.csv");
      EXPECT_EQ(Ini.ReadString("TrackMap", "Path", ""), PathOf("maps") + "/");
    }
    const IniFile Colours(PathOf("CarColors.ini"));
    EXPECT_EQ(Colours.ReadInteger("default", "CarColor", -1), 0x008000);
    EXPECT_EQ(Colours.ReadInteger("default", "PenColor", -1), 0);
    CloseQuietly();
    Main.reset();
    std::filesystem::remove(PathOf("CarColors.ini"));
    ResetModel();
  }
}

// A custom label's "Font": the label pressed takes the font chosen, and the
// track definition file keeps it for the next start.
TEST_F(MapFileCommandsWiringTest, ACustomLabelsFontIsChosenAndKept) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* Map = Primary();
  ASSERT_NE(Map, nullptr);
  LoadMapOn(*Map, WriteMap("labels", 601, "[CustomLabels]\nCount=1\n[CustomLabel_0]\nX=10\nY=10\nCaption=Pit In\n"));
  ASSERT_EQ(Map->CustomLabelControls.size(), 1u);
  QLabel* Label = Map->CustomLabelControls[0];
  ASSERT_NE(Label, nullptr);
  EXPECT_EQ(Label->text().toStdString(), "Pit In");
  QTest::mousePress(Label, Qt::RightButton, {}, QPoint(2, 2));
  QTest::mouseRelease(Label, Qt::RightButton, {}, QPoint(2, 2));
  QAction* Font = Map->CustomLabelMenu.Item("mnuLabelFont");
  ASSERT_NE(Font, nullptr);
  ASSERT_TRUE(Font->isEnabled());
  TFontChoice Chosen;
  Chosen.Name = "DejaVu Serif";
  Chosen.Size = 17;
  Chosen.Style = 1;
  Prompts.Expect(TPromptAnswer::FontChoice(Chosen));
  Font->trigger();
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(Label->font().pointSize(), 17);
  EXPECT_TRUE(Label->font().bold());
  const IniFile Definition(PathOf("maps/labels.ini"));
  EXPECT_EQ(Definition.ReadString("CustomLabel_0", "FontName", ""), "DejaVu Serif");
  EXPECT_EQ(Definition.ReadInteger("CustomLabel_0", "FontSize", 0), 17);
  EXPECT_EQ(Definition.ReadString("CustomLabel_0", "Caption", ""), "Pit In");
}

}  // namespace
