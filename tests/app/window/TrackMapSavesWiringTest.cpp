// The track map family's saves in the real main window, over a generated
// race's track: a definition file that cannot be written or read is named
// in a message and keeps what it holds, through the track editor's Save and
// the map's own commands.
#include "MainWindowFixture.h"
#include "tests/support/RecordedFeed.h"

#include <QPushButton>

#include "feeds/record/RecordDecoder.h"
#include "model/TrackSections.h"
#include "platform/ui/StringGrid.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/maps/TrackEditorTab.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// The first Seconds of a generated race through the feed decoder, as the
// feed pump drains it.
void DecodeGeneratedRace(int Seconds) {
  TRaceOptions O;
  TRaceGenerator Race(O);
  std::string Buffer;
  for (int S = 0; S < Seconds; ++S)
    for (const std::string& L : Race.NextSecond()) Buffer += L + "\r\n";
  DecodeFeedText(std::move(Buffer));
}

std::string FileText(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

class TrackMapSavesWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      TrackMapFile.clear();
    }
    PrimaryMapView = TMapViewState{};
    PrimaryMapView.Primary = true;
    TMainWindowTest::TearDown();
  }
  // A map file (a square of five points) whose definition file beside it is
  // Definition; the generated race's track in the model.
  std::string UseMapFile(const std::string& Stem) {
    const std::string MapFile = PathOf(Stem + ".csv");
    std::ofstream(MapFile) << "a,0,0,0\nb,1,1,0\nc,2,1,1\nd,3,0,1\ne,4,0,0\n";
    DecodeGeneratedRace(5);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackMapFile = MapFile;
    return TrackDefinitionFileName();
  }
  TTrackEditorTab* ShowEditor() {
    QAction* Item = Action("mnuTrackEditor");
    if (!Item || !Item->isEnabled()) return nullptr;
    Item->trigger();
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup"));
    return L ? L->Widget()->findChild<TTrackEditorTab*>("tabTrackEditor") : nullptr;
  }
  // The messages shown since the start that name File.
  size_t MessagesNaming(const std::string& File) const {
    size_t N = 0;
    for (const TAsked& A : Prompts.Asked())
      N += A.Kind == TPromptKind::Message && A.Text.find(File) != std::string::npos;
    return N;
  }
};

// The definition file cannot be replaced (its temporary name would be too
// long for the folder, which stops root too) or is there but cannot be read
// (a folder in its place): the editor's Save says so once, naming the file,
// and the file keeps what it held.
TEST_F(TrackMapSavesWiringTest, TheEditorsSaveOfAnAliasSaysWhenTheFileIsNotWritten) {
  struct Case {
    const char* What;
    size_t StemLength;
    bool Unreadable;
  } Cases[] = {{"unwritable", 248, false}, {"unreadable", 20, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Seed("");
    Start({"-offline"});
    const std::string Definition = UseMapFile(std::string(C.StemLength, 'm'));
    if (C.Unreadable) {
      std::filesystem::create_directory(Definition);
    } else {
      std::ofstream(Definition) << "[Alias]\nS1=Old\n";
    }
    const std::string Before = C.Unreadable ? std::string() : FileText(Definition);
    TTrackEditorTab* Page = ShowEditor();
    ASSERT_NE(Page, nullptr);
    ASSERT_GE(Page->sgdSections->RowCount(), 2);
    const int Alias = [&] {
      for (int Col = 0; Col < Page->sgdSections->ColCount(); ++Col)
        if (Page->sgdSections->Cell(Col, 0) == "ALIAS") return Col;
      return -1;
    }();
    ASSERT_GE(Alias, 0);
    Page->sgdSections->SetCell(Alias, 1, "Turn1");
    Page->btnTrackSave->click();
    EXPECT_EQ(MessagesNaming(Definition), 1u);
    if (C.Unreadable)
      EXPECT_TRUE(std::filesystem::is_directory(Definition));
    else
      EXPECT_EQ(FileText(Definition), Before);
    CloseQuietly();
    Main.reset();
    std::filesystem::remove_all(Definition);
    ResetModel();
  }
}

// The map's own saves (Clear Custom Labels here; a dragged label and Set S/F
// take the same save) name the definition file they could not write, and
// the background picture's command refuses to replace a main settings file
// it could not read.
TEST_F(TrackMapSavesWiringTest, TheMapsCommandsNameTheFileTheyCouldNotWrite) {
  Seed("");
  Start({"-offline"});
  const std::string Definition = UseMapFile(std::string(248, 'n'));
  std::ofstream(Definition) << "[Track]\nX=3\n";
  const std::string Before = FileText(Definition);
  auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("PrimaryTrackMap"));
  ASSERT_NE(L, nullptr);
  auto* Map = dynamic_cast<TfrmCarTracker*>(L->Widget());
  ASSERT_NE(Map, nullptr);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Map->Item("mnuClearCustomLabels")->trigger();
  EXPECT_EQ(MessagesNaming(Definition), 1u);
  EXPECT_EQ(FileText(Definition), Before);

  const std::string Settings = PathOf("korvane.ini");
  const std::string SettingsText = FileText(Settings);
  QImage Picture(16, 16, QImage::Format_RGB32);
  Picture.fill(Qt::gray);
  ASSERT_TRUE(Picture.save(QString::fromStdString(PathOf("grass.bmp"))));
  std::filesystem::remove(Settings);
  std::filesystem::create_directory(Settings);
  Prompts.Expect(TPromptAnswer::OpenFile(PathOf("grass.bmp")));
  Map->Item("mnuBackgroundImage")->trigger();
  EXPECT_EQ(MessagesNaming(Settings), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(Settings));
  std::filesystem::remove_all(Settings);
  std::ofstream(Settings) << SettingsText;
}

}  // namespace
