// The fuel economy group and the post-pit car window offscreen: boxes left
// with typed text, the grid's buttons, popup items with scripted file
// dialogs over real CSV files, the double click's colour dialogs, the
// calculator's input boxes, the swatches' popup and Apply followed by the
// page's refill.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <fstream>
#include <sstream>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/pitwall/FuelEconomyGroup.h"
#include "windows/pitwall/PostPitCarWindow.h"

namespace {

using FF = TFuelField;
using PF = TPostPitField;

class FuelWindowsTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    // QApplication takes over the user's locale on Unix, and one with a decimal comma would break
    // texts such as "3.25".
    std::setlocale(LC_NUMERIC, "C");
    ResetSessionModel();
    // Car() returns a reference into this vector; with room for 64 cars, adding more does not move
    // the ones already there.
    LiveCompetitors.reserve(64);
    FuelCapacity = 18.5;
    // Held in milliseconds: the post-pit window shows 30000 as 30.
    PitStopTime = 15000;
    PitStopRange = 0;
    TeamCarNumbers.clear();
    TrackData.Length = 2.5;
  }
  void TearDown() override {
    ResetSessionModel();
    TWidgetTest::TearDown();
  }
  // Finds the car by its number and adds it when it is missing, so a test can name a car on an
  // empty list. The lock covers the lookup only; the reference is used after it is released.
  TCompetitorInfo& Car(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return LiveCompetitors[size_t(FindCompetitor(Number, -1, true))];
  }
  // Types into a box and leaves it.
  static void Type(QLineEdit* E, const QString& Text) {
    // With the old text selected, the typed keys replace it. Return makes QLineEdit emit
    // editingFinished, as losing the focus does.
    E->setFocus();
    E->selectAll();
    QTest::keyClicks(E, Text);
    QTest::keyClick(E, Qt::Key_Return);
  }
  std::string Read(const std::string& Name) const {
    // Opened in binary mode so that the \r\n line ends reach the comparison unchanged on every
    // platform.
    std::ifstream In(PathOf(Name), std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
};

TEST_F(FuelWindowsTest, ThePageFillsItsBoxesAndGridAndSavesWhatIsTyped) {
  Car("12").ClassName = "GTD";
  LiveSession.TrackLength = 2.5;
  LiveSession.SessionLaps = 200;
  TFuelEconomyGroup G(Prompts);
  Show(G, 900, 600);
  G.tabPitStopsShow();
  EXPECT_EQ(G.Edit(FF::FuelEconomy_G)->text(), "3.2000");
  EXPECT_EQ(G.labCapacityUnits->text(), "Gallons");
  // Cells are addressed by column, then row; row 0 holds the titles and row 1 the first car.
  EXPECT_EQ(G.sgdFuelEconomy->Cell(3, 0), "(mpg)");
  EXPECT_EQ(G.sgdFuelEconomy->Cell(1, 1), "12");
  EXPECT_EQ(G.sgdFuelEconomy->Cell(3, 1), "3.25");
  EXPECT_EQ(G.txtStopsRequired->text(), "7.5 stops");
  // The green column is painted lime, the title included.
  EXPECT_EQ(G.sgdFuelEconomy->CellLook(3, 0).Background, 0x00FF00u);

  // Ten laps of 2.5 miles on 18.5 gallons are 25 / 18.5 = 1.3514 mpg, and leaving the box also
  // writes that to the ini file.
  Type(G.Edit(FF::PerTank_G), "10");
  EXPECT_EQ(G.Edit(FF::FuelEconomy_G)->text(), "1.3514");
  EXPECT_EQ(IniFile(PathOf("FuelEconomy.ini")).ReadString("FuelEconomy", "Green", ""), "1.3514");

  // Text that is no number brings the message, keeps the focus in the box and leaves the session
  // at 200 laps.
  Type(G.Edit(FF::TotalLaps), "x");
  ASSERT_FALSE(Prompts.Asked().empty());
  EXPECT_EQ(Prompts.Asked().back().Text, "Value must be numeric");
  EXPECT_TRUE(G.Edit(FF::TotalLaps)->hasFocus());
  EXPECT_EQ(LiveSession.SessionLaps, 200);

  // An edited cell reaches the car at Save.
  G.sgdFuelEconomy->SetCell(3, 1, "4.00");
  // Called by hand, because the cell is set from code here and not through the grid's editor.
  G.sgdFuelEconomy->OnCellEdited(3, 1);
  // Replaces the rejected "x" with a number before the page is saved.
  G.Edit(FF::TotalLaps)->setText("200");
  G.btnSave->click();
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].FuelEconomyGreen, 4);
  // Reset: backup, no file, the defaults in the grid.
  G.btnReset->click();
  EXPECT_FALSE(std::filesystem::exists(PathOf("FuelEconomy.ini")));
  EXPECT_TRUE(std::filesystem::exists(PathOf("FuelEconomy.bak")));
  EXPECT_EQ(G.sgdFuelEconomy->Cell(3, 1), G.Edit(FF::FuelEconomy_G)->text().toStdString());
}

TEST_F(FuelWindowsTest, CsvExportAndImportThroughThePopup) {
  Car("7").DriverName = "Ann";
  TFuelEconomyGroup G(Prompts);
  Show(G, 900, 600);
  G.tabPitStopsShow();
  // The answer has to be queued before the trigger, since the dialog is asked for while trigger()
  // runs.
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("out.csv")));
  G.Item("mnuExportFuelEconomy")->trigger();
  // The line starts with a comma because the car has no class.
  EXPECT_EQ(Read("out.csv"), "CLS,Car,Driver,GREEN(MPG),YELLOW(MPG),Capacity\r\n,7,Ann,3.25,7.00,18.50\r\n");
  EXPECT_EQ(Prompts.Asked().back().Caption, "Export Fuel Economy List");

  {
    std::ofstream Out(PathOf("in.csv"), std::ios::binary);
    // The columns are metric and are converted on import: 235.215 / 72.37 gives 3.25 mpg, 235.215
    // / 47.04 gives 5 mpg, and 75.71 litres are 20 gallons. The blank before the 7 must not make a
    // new car.
    Out << "car,green(l/100km),yellow(l/100km),capacity\r\n 7,72.37,33.60,75.71\r\n8,47.04,,\r\n";
  }
  Prompts.Expect(TPromptAnswer::OpenFile(PathOf("in.csv")));
  G.Item("mnuImportFuelEconomy")->trigger();
  EXPECT_EQ(Prompts.Asked().back().Caption, "Import Fuel Economy List");
  ASSERT_EQ(LiveCompetitors.size(), 2u) << "\" 7\" is car 7";
  EXPECT_NEAR(LiveCompetitors[0].FuelEconomyGreen, 3.25, 0.005);
  EXPECT_NEAR(LiveCompetitors[0].FuelCapacity, 20, 0.05);
  // Car 8 had no yellow or capacity: the refill's save gave it the defaults.
  EXPECT_NEAR(LiveCompetitors[1].FuelEconomyGreen, 5, 0.005);
  EXPECT_DOUBLE_EQ(LiveCompetitors[1].FuelEconomyYellow, 8);
  EXPECT_DOUBLE_EQ(LiveCompetitors[1].FuelCapacity, 18.5);
  EXPECT_EQ(G.sgdFuelEconomy->Cell(1, 2), "8");
  // Cancelling a dialog does nothing; "Link to Spreadsheet" does nothing.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  G.Item("mnuImportFuelEconomy")->trigger();
  G.Item("mnuLinkToSpreadsheet")->trigger();
  EXPECT_EQ(LiveCompetitors.size(), 2u);
}

TEST_F(FuelWindowsTest, DoubleClickOnACarAndTheCalculator) {
  Car("5");
  TFuelEconomyGroup G(Prompts);
  Show(G, 900, 600);
  G.tabPitStopsShow();
  G.setActiveCell(1, 1);
  // The double click asks for two colours in a row, so two answers are queued. The first becomes
  // the car's colour and the cell's background.
  Prompts.Expect(TPromptAnswer::ColorChoice(0x0000FF));
  Prompts.Expect(TPromptAnswer::ColorChoice(0xFFFFFF));
  emit G.sgdFuelEconomy->cellDoubleClicked(1, 1);
  EXPECT_EQ(LiveCompetitors[0].CarColor, 0x0000FFu);
  EXPECT_EQ(G.sgdFuelEconomy->CellLook(1, 1).Background, 0x0000FFu);

  LiveSession.TrackLength = 2.5;
  LiveSession.PaceLaps = 2;
  // setText does not emit editingFinished, so no box reacts by itself and the Calc button works on
  // all the values together. The duration of 0 leaves the 200 laps to set the length of the race.
  G.Edit(FF::FuelEconomy_G)->setText("3.25");
  G.Edit(FF::FuelEconomy_Y)->setText("7");
  G.Edit(FF::Capacity)->setText("18.5");
  G.Edit(FF::RaceDuration)->setText("0");
  G.Edit(FF::GreenLapTime)->setText("45");
  G.Edit(FF::YellowLapTime)->setText("75");
  G.Edit(FF::YellowLaps)->setText("20");
  G.Edit(FF::TotalLaps)->setText("200");
  G.Edit(FF::PitTime)->setText("30");
  G.btnCalc->click();
  // 200 laps and 2 pace laps of 2.5 miles at 3.25 mpg need 155.4 gallons, or 8.4 tanks of 18.5.
  // The first tank is on board at the start, which leaves 7.4 stops.
  EXPECT_EQ(G.txtStopsRequired->text(), "7.4 stops");
  // 200 laps of 45 s are 2:30:00, and 7.4 stops count as 8 of 30 s, another 4 minutes.
  EXPECT_EQ(G.labETAGreen->text(), "2:34:00.000");
  // 180 laps of 45 s and 20 of 75 s are 2:40:00; the 6.9 stops count as 7, another 3:30.
  EXPECT_EQ(G.labETAYellow->text(), "2:43:30.000");
  EXPECT_EQ(G.labTotalLapswYellow->text(), "200L (6.9 PS)");
}

TEST_F(FuelWindowsTest, PostPitWindowBoxesAndTeamCar) {
  Car("12").FuelCapacity = 18.5;
  TeamCarInfo.Number = "12";
  TeamCarNumbers = "5,12,7";
  // The hooks capture these locals by reference. They are declared before the window and so
  // outlive it.
  std::string TeamList;
  int Refills = 0;
  TColor MapColor = 0x123456;
  int32_t Size = 5;
  TfrmPostPitCar::THooks H;
  H.Prompts = &Prompts;
  H.PostPitCarColor = [&] { return MapColor; };
  H.SetPostPitCarColor = [&](TColor C) { MapColor = C; };
  H.PostPitSize = [&] { return Size; };
  H.SetPostPitSize = [&](int32_t S) { Size = S; };
  H.setTeamCar = [&](const std::string& L) { TeamList = L; };
  H.tabPitStopsShow = [&] { ++Refills; };
  PitStopTime = 30000;
  TfrmPostPitCar W(std::move(H));
  Show(W, 500, 400);
  EXPECT_EQ(W.windowTitle(), "Post Pit Car");
  // The window shows seconds while PitStopTime holds milliseconds.
  EXPECT_EQ(W.Edit(PF::PostPitStart)->text(), "30");
  EXPECT_EQ(W.cbxCarNumber->currentText(), "12");
  EXPECT_EQ(W.Edit(PF::CustomFuelCapacity)->text(), "18.500");
  EXPECT_EQ(W.shpPPS->BrushColor(), 0x123456u);
  // The swatch is drawn twice as wide as the stored size: 5 gives 10 here, and 8 gives 16 below.
  EXPECT_EQ(W.shpPPS->width(), 10);

  // The range is stored as 5000 ms, and the end follows as 30 + 5 = 35.
  Type(W.Edit(PF::PostPitRange), "5");
  EXPECT_EQ(PitStopRange, 5000);
  EXPECT_EQ(W.Edit(PF::PostPitEnd)->text(), "35");
  // Typing an end works backwards to a range of 40 - 30 = 10, but only in the box; PitStopRange
  // keeps its 5000.
  Type(W.Edit(PF::PostPitEnd), "40");
  EXPECT_EQ(W.Edit(PF::PostPitRange)->text(), "10");
  EXPECT_EQ(PitStopRange, 5000);
  // The chosen car moves to the front of the team list and the others keep their order: 5,12,7
  // becomes 12,5,7.
  Type(W.Edit(PF::PostPitCar), "12");
  EXPECT_EQ(TeamList, "12,5,7");
  // The status timer's number does not overwrite the box while it has the focus.
  W.ShowTeamCar("99");
  EXPECT_EQ(W.Edit(PF::PostPitCar)->text(), "12");
  W.cbxCarNumber->setFocus();
  W.ShowTeamCar("99");
  EXPECT_EQ(W.Edit(PF::PostPitCar)->text(), "99");

  // The swatches' popup: width and colours.
  Prompts.Expect(TPromptAnswer::Input("8"));
  W.Item("mnuSetWidth")->trigger();
  EXPECT_EQ(Size, 8);
  EXPECT_EQ(W.shpPPS2->width(), 16);
  Prompts.Expect(TPromptAnswer::Input("wide"));
  // A width that is no number leaves the size at 8.
  W.Item("mnuSetWidth")->trigger();
  EXPECT_EQ(Size, 8);
  Prompts.Expect(TPromptAnswer::ColorChoice(0xABCDEF));
  // The colour item acts on ActiveShape. The first swatch passes its colour on through the hook to
  // MapColor, while the second, made active by a click, leaves MapColor alone.
  W.ActiveShape = W.shpPPS;
  W.Item("mnuSetColor")->trigger();
  EXPECT_EQ(MapColor, 0xABCDEFu);
  EXPECT_EQ(W.shpPPS->BrushColor(), 0xABCDEFu);
  QTest::mouseClick(W.shpPPS2, Qt::LeftButton);
  EXPECT_EQ(W.ActiveShape, W.shpPPS2);
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00FF00));
  W.Item("mnuSetColor")->trigger();
  EXPECT_EQ(W.shpPPS2->BrushColor(), 0x00FF00u);
  EXPECT_EQ(MapColor, 0xABCDEFu);

  // The car's fuel: Apply then the page refill.
  Type(W.Edit(PF::CustomGreenPerTank), "10");
  EXPECT_EQ(W.Edit(PF::CustomGreenEconomy)->text(), "1.351");
  W.Edit(PF::CustomGreenEconomy)->setText("3.75");
  // Apply puts the typed economy into the car, saves it in the car's own ini section and asks the
  // page once to refill.
  W.btnApply->click();
  EXPECT_EQ(Refills, 1);
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].FuelEconomyGreen, 3.75);
  EXPECT_EQ(IniFile(PathOf("FuelEconomy.ini")).ReadString("Car_12", "Green", ""), "3.75");
}

TEST_F(FuelWindowsTest, TheCarListIsFilledWhenOpened) {
  Car("3");
  Car("4");
  TfrmPostPitCar::THooks H;
  // Only the prompts are set, so opening the window and choosing a car must work with the other
  // hooks empty.
  H.Prompts = &Prompts;
  TfrmPostPitCar W(std::move(H));
  Show(W, 500, 400);
  W.cbxCarNumberDropDown();
  ASSERT_EQ(W.cbxCarNumber->count(), 2);
  EXPECT_EQ(W.cbxCarNumber->itemText(1), "4");
  W.cbxCarNumber->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
  // signal is sent by hand.
  emit W.cbxCarNumber->activated(1);
  EXPECT_EQ(W.Edit(PF::CustomYellowEconomy)->text(), "7.000");
}

}  // namespace
