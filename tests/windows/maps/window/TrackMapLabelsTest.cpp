// Dragging section and custom labels on the map window, and the custom
// label commands, with scripted prompts.

#include "tests/windows/maps/window/TrackMapCommandsFixture.h"

#include "windows/maps/core/MapWindowCommands.h"

namespace {

using TPA = TPromptAnswer;

// Mouse events, menu triggers and direct calls are run against a map window, and the results are
// compared in three places: the view's label data, the QLabel controls and the definition file.
// Make builds the window first, with true for the primary map and false for an extra one. Answers
// are queued with Prompts.Expect before the command that asks for them and are used up in order.
// After a release the tests let Qt process its events before they look at the outcome.
// SectionLabelOf hands out the first section label, or null when there is none, so callers assert
// on it before use.
QLabel* SectionLabelOf(TfrmCarTracker& W) { return W.MapLabels.empty() ? nullptr : W.MapLabels.front(); }

TEST_F(TrackMapCommandsTest, ADraggedSectionLabelStoresTheMapPointUnderItsCentreAndSaves) {
  Make(false);
  QLabel* L = SectionLabelOf(*W);
  ASSERT_NE(L, nullptr);
  // An odd width pins down the rounding of the centre: 41 / 2 is 20 in integer division, so a left
  // edge at 100 gives 120 and not 121.
  L->resize(41, L->height());
  const QPoint Grip(5, 4);
  QTest::mousePress(L, Qt::LeftButton, Qt::NoModifier, Grip);
  // Moved so that its left is 100: its centre is at x = 120.
  SendMove(L, Grip + QPoint(100 - L->x(), 0));
  EXPECT_EQ(L->x(), 100);
  const int CentreY = L->y() + L->height() / 2;
  QTest::mouseRelease(L, Qt::LeftButton, Qt::NoModifier, Grip);
  QApplication::processEvents();
  // The expected point goes through the window's own conversion, so the test checks which screen
  // point is stored, not the conversion itself.
  const TMapPoint Expected = ScreenToMap(W->View(), TPoint{120, CentreY});
  EXPECT_EQ(TrackData.SectionList[0].LabelX, Expected.X);
  EXPECT_EQ(TrackData.SectionList[0].LabelY, Expected.Y);
  EXPECT_EQ(W->DraggedLabel, nullptr);
  // Read from disk after the release. A key that was not written would come back as the default 0.
  const IniFile Saved(DefinitionFile());
  EXPECT_EQ(Saved.ReadInteger("S1", "X", 0), Expected.X);
  EXPECT_EQ(Saved.ReadInteger("S1", "Y", 0), Expected.Y);
}

TEST_F(TrackMapCommandsTest, PressAndReleaseWithoutMovingStoresThePlaceAgainAndSaves) {
  Make(false);
  QLabel* L = SectionLabelOf(*W);
  ASSERT_NE(L, nullptr);
  const TMapPoint Here = LabelMapPoint(W->View(), L->x(), L->y(), L->width(), L->height());
  // Zeroed after Here was taken, so matching values later can only come from the label's place on
  // the screen and not from what was stored before.
  TrackData.SectionList[0].LabelX = TrackData.SectionList[0].LabelY = 0;
  // With no file beforehand, the one read below must have been written by this release.
  ASSERT_FALSE(std::filesystem::exists(DefinitionFile()));
  QTest::mousePress(L, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QTest::mouseRelease(L, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QApplication::processEvents();
  EXPECT_EQ(TrackData.SectionList[0].LabelX, Here.X);
  EXPECT_EQ(TrackData.SectionList[0].LabelY, Here.Y);
  EXPECT_EQ(IniFile(DefinitionFile()).ReadInteger("S1", "X", 0), Here.X);
  // Moves and releases with no label dragged change nothing.
  TrackData.SectionList[0].LabelX = 7;
  // Fetched again, so the test does not rely on the release having kept the same QLabel. The 7 set
  // above is a marker that a stray store would overwrite.
  L = SectionLabelOf(*W);
  const QPoint Before = L->pos();
  SendMove(L, QPoint(40, 40));
  // Called directly, with no press before it, so DraggedLabel is not set and the release has
  // nothing to store.
  W->ReleaseLabel(L);
  EXPECT_EQ(L->pos(), Before);
  EXPECT_EQ(TrackData.SectionList[0].LabelX, 7);
}

TEST_F(TrackMapCommandsTest, ACtrlPressOnALabelStartsTheMapDragFromTheLabelsPoint) {
  Make(false);
  QLabel* L = SectionLabelOf(*W);
  ASSERT_NE(L, nullptr);
  QTest::mousePress(L, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 3));
  // The press is given in the label's own coordinates but the map drag counts in those of the
  // image, so the point is carried over through global coordinates.
  const QPoint OnImage = W->imgWTrack->mapFromGlobal(L->mapToGlobal(QPoint(2, 3)));
  EXPECT_EQ(W->Mouse.MapDragX, OnImage.x());
  EXPECT_EQ(W->Mouse.MapDragY, OnImage.y());
  EXPECT_EQ(W->DraggedLabel, nullptr);
  // The drag turns the map as one on the image would.
  SendMove(L, QPoint(12, 3), Qt::LeftButton, Qt::ControlModifier);
  // The pointer went from x = 2 to x = 12 at the same height, and those 10 pixels leave the angle
  // at -1.0.
  EXPECT_DOUBLE_EQ(W->View().Angle, -1.0);
  QTest::mouseRelease(L, Qt::LeftButton, Qt::ControlModifier, QPoint(12, 3));
  QApplication::processEvents();
  // -1 stands for no map drag running.
  EXPECT_EQ(W->Mouse.MapDragX, -1);
}

TEST_F(TrackMapCommandsTest, AddingEditingAndDeletingCustomLabels) {
  Make(true);
  // The default font is set before adding, because each new label takes a copy of it. The two
  // labels already there have no font of their own.
  W->View().CustomLabelFont = TLabelFont{"DejaVu Serif", 11, 0x00FF00, 1};
  W->View().CustomLabels = {TLabelLocations{{60, 100}, "Pit In", "", 0, std::nullopt},
                            TLabelLocations{{90, 100}, "Bridge", "", 0, std::nullopt}};
  // The first answer is the count and the next three are captions, so the two existing labels grow
  // to 2 + 3 = 5.
  Prompts.Expect({TPA::Input("3"), TPA::Input("Turn 1"), TPA::Input("4"), TPA::Input("Hairpin")});
  W->Item("mnuAddCustom")->trigger();
  const auto Asked = Prompts.Asked(TPromptKind::InputBox);
  ASSERT_EQ(Asked.size(), 4u);
  EXPECT_EQ(Asked[0].Caption, "Add Custom Labels");
  EXPECT_EQ(Asked[0].Text, "Number of labels to add (2+)");
  EXPECT_EQ(Asked[0].Shown, "1");
  // Asked[0] was the count. The captions go on numbering from the existing labels: i = 1 asks for
  // label 3, i = 3 for label 5, and the number is also the proposed text.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(Asked[i].Caption, "Custom Label " + std::to_string(i + 2));
    EXPECT_EQ(Asked[i].Text, "Label");
    EXPECT_EQ(Asked[i].Shown, std::to_string(i + 2));
  }
  // A reference into the view, so the edits and deletions below show up in it without fetching it
  // again.
  auto& Labels = W->View().CustomLabels;
  ASSERT_EQ(Labels.size(), 5u);
  for (size_t i = 2; i < 5; ++i) {
    ASSERT_TRUE(Labels[i].Font.has_value());
    EXPECT_EQ(*Labels[i].Font, W->View().CustomLabelFont);
    EXPECT_EQ(Labels[i].Position, (TMapPoint{0, 0}));
  }
  EXPECT_EQ(Labels[2].Caption, "Turn 1");
  ASSERT_EQ(W->CustomLabelControls.size(), 5u);
  EXPECT_EQ(W->CustomLabelControls[4]->text(), "Hairpin");
  // Not saved by adding.
  EXPECT_FALSE(std::filesystem::exists(DefinitionFile()));

  // Edit and Delete act on the label last pressed.
  QTest::mousePress(W->CustomLabelControls[1], Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
  // The index counts from 0 while the prompt's caption counts from 1, so index 1 is asked for as
  // "Custom Label 2". A right press selects without starting a drag.
  EXPECT_EQ(W->SelectedLabelIndex, 1);
  EXPECT_EQ(W->DraggedLabel, nullptr);
  Prompts.Expect(TPA::Input("Bridge 2"));
  W->CustomLabelMenu.Item("mnuEditLabel")->trigger();
  EXPECT_EQ(Prompts.Asked().back().Caption, "Custom Label 2");
  EXPECT_EQ(Prompts.Asked().back().Shown, "Bridge");
  EXPECT_EQ(Labels[1].Caption, "Bridge 2");
  EXPECT_EQ(W->CustomLabelControls[1]->text(), "Bridge 2");

  // Shortened behind the window's back to Pit In, Bridge 2 and Turn 1, so the controls have to be
  // built again before the delete. Removing index 1 then moves Turn 1 up into its place.
  Labels.resize(3);
  W->FormResize();
  W->BuildMapLabels(400, 240);
  W->SelectedLabelIndex = 1;
  W->CustomLabelMenu.Item("mnuDeleteLabel")->trigger();
  ASSERT_EQ(Labels.size(), 2u);
  EXPECT_EQ(Labels[0].Caption, "Pit In");
  EXPECT_EQ(Labels[1].Caption, "Turn 1");
  EXPECT_EQ(W->CustomLabelControls.size(), 2u);
  EXPECT_EQ(W->CustomLabelControls[1]->text(), "Turn 1");
  // Beyond the last label: nothing is asked or changed.
  W->SelectedLabelIndex = 2;
  // With two labels left the valid indexes are 0 and 1, so 2 is the first one out of range. No
  // answers are queued for these three calls.
  W->EditCustomLabel();
  W->DeleteCustomLabel();
  W->mnuGPSLocationClick();
  EXPECT_EQ(Labels.size(), 2u);
}

TEST_F(TrackMapCommandsTest, ADraggedCustomLabelKeepsItsPlaceInTheFile) {
  Make(true);
  W->View().CustomLabels = {TLabelLocations{{100, 100}, "Pit In", "", 0, std::nullopt}};
  // The label was put straight into the view, so its control has to be built before it can be
  // pressed.
  W->BuildMapLabels(400, 240);
  ASSERT_EQ(W->CustomLabelControls.size(), 1u);
  QLabel* L = W->CustomLabelControls[0];
  QTest::mousePress(L, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  // From the grip at (1, 1) this is 30 pixels right and 10 down.
  SendMove(L, QPoint(31, 11));
  QTest::mouseRelease(L, Qt::LeftButton, Qt::NoModifier, QPoint(31, 11));
  QApplication::processEvents();
  const TMapPoint P = W->View().CustomLabels[0].Position;
  EXPECT_EQ(P, ScreenToMap(W->View(), LabelCentre(L->x(), L->y(), L->width(), L->height())));
  // Guards the check above, which could also hold for a label that had never moved.
  EXPECT_NE(P, (TMapPoint{100, 100}));
  const IniFile Saved(DefinitionFile());
  EXPECT_EQ(Saved.ReadInteger("CustomLabels", "Count", 0), 1);
}

TEST_F(TrackMapCommandsTest, LabelsAddedOnAnExtraMapAreItsOwnAndSavedWithIt) {
  Make(false);
  Prompts.Expect({TPA::Input("x"), TPA::Input("Chicane")});  // not a number: one label
  W->addCustomLabel();
  ASSERT_EQ(W->View().CustomLabels.size(), 1u);
  // The new label went into the extra map's own list and the primary map's stayed empty.
  EXPECT_TRUE(PrimaryMapView.CustomLabels.empty());
  EXPECT_TRUE(W->CustomLabelControls.empty());  // only the primary map shows them
  EXPECT_TRUE(W->SaveWindowTrackDefinition());
  const IniFile Saved(DefinitionFile());
  EXPECT_EQ(Saved.ReadInteger("CustomLabels", "Count", 0), 1);
  // Read back by "Load Labels".
  W->View().CustomLabels.clear();
  // The list was emptied first, so the label can only come back from the file.
  W->Item("mnuLoadLabels")->trigger();
  ASSERT_EQ(W->View().CustomLabels.size(), 1u);
  EXPECT_EQ(W->View().CustomLabels[0].Caption, "Chicane");
}

TEST_F(TrackMapCommandsTest, ALabelPlacedAtAGpsPosition) {
  SFLongitude = -81.35;
  SFLatitude = 27.45;
  LongitudeScale = 100000;
  LatitudeScale = 100000;
  Make(true);
  W->View().CustomLabels = {TLabelLocations{{100, 100}, "Pit In", "", 0, std::nullopt}};
  W->BuildMapLabels(400, 240);
  QLabel* L = W->CustomLabelControls[0];
  W->SelectedLabelIndex = 0;
  const TPoint R = GpsReferenceScreenPoint(W->View());
  // Taken before the command runs: the prompt proposes the GPS position of the label's present
  // centre.
  const TGpsPosition Proposed = ScreenToGps(W->View(), LabelCentre(L->x(), L->y(), L->width(), L->height()));
  // A latitude that is not a number: rejected, the label stays.
  Prompts.Expect({TPA::Input("-81.3497"), TPA::Input("north")});
  W->CustomLabelMenu.Item("mnuGPSLocation")->trigger();
  const auto Asked = Prompts.Asked(TPromptKind::InputBox);
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0].Caption, "Label GPS Location");
  EXPECT_EQ(Asked[0].Text, "Enter GPS Longitude");
  EXPECT_EQ(Asked[0].Shown, GeneralNumberText(Proposed.Longitude));
  EXPECT_EQ(Asked[1].Text, "Enter GPS Latitude");
  EXPECT_EQ(Prompts.Asked(TPromptKind::Message).back().Text, "'north' is not a valid floating point value");
  // The longitude was valid, but it is not applied alone: both numbers must parse before the label
  // moves or the file is written.
  EXPECT_EQ(W->View().CustomLabels[0].Position, (TMapPoint{100, 100}));
  EXPECT_FALSE(std::filesystem::exists(DefinitionFile()));
  // A position: the label's centre goes there, and the file is saved.
  Prompts.Expect({TPA::Input("-81.3497"), TPA::Input("27.4498")});
  W->mnuGPSLocationClick();
  const TPoint At = GpsToScreen(W->View(), -81.3497, 27.4498);
  // The longitude entered is 0.0003 degrees off the reference, so the two screen points must
  // differ. Without this, a conversion stuck at the reference point would pass the next check.
  EXPECT_NE(At.X, R.X);
  EXPECT_EQ(W->View().CustomLabels[0].Position, ScreenToMap(W->View(), At));
  EXPECT_EQ(IniFile(DefinitionFile()).ReadInteger("CustomLabels", "Count", 0), 1);
}

}  // namespace
