/*
 * Resets the global model and writes a small track file before a test, but builds no window: W
 * stays null until the test calls Make. Make wires the scripted prompts, the settings paths and
 * the colour callback into the window, then shows it with a fixed view. TearDown destroys the
 * window first, because it works on the globals that are cleared after it.
 */
#pragma once
// A map window offscreen for its label, look and print commands: a
// straight track of 300 metres in a point file the test writes (its track
// definition file beside it), one pixel a metre, scripted prompts, and the
// settings files in the test's folder.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "tests/support/WidgetFixture.h"
#include "tests/windows/maps/window/StraightMapTrack.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/TrackMapWindow.h"

class TrackMapCommandsTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    MainIni = PathOf("Korvane.ini");
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    ViewSession = LiveSession;
    ViewCompetitors = &LiveCompetitors;
    ViewScoreboard = &PositionOrder;
    PrimaryMapView = TMapViewState{};
    BuildStraightMapTrack();
    SFLongitude = SFLatitude = RotationAdjustment = 0;
    LongitudeScale = LatitudeScale = kMetresPerDegree;
    GPSReferencePoint = 0;
    TrackData.TrackName = "Test Track";
    TSectionData S1{};
    S1.Name = "S1";
    S1.SectionType = "S";
    S1.Length = 100 / 1609.344;
    S1.EndDistance = 150;
    TrackData.SectionList = {S1};
    TrackMapFile = PathOf("track.csv");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before a window can read it.
    std::ofstream(TrackMapFile) << "0,50,100\n";
    MapShared = TMapSharedSettings{};
  }
  void TearDown() override {
    W.reset();
    TrackPoints.clear();
    TrackMapFile.clear();
    ResetLiveModel();
    PrimaryMapView = TMapViewState{};
    TWidgetTest::TearDown();
  }
  // The window: the primary map (custom label controls) or an extra map
  // (section label controls).
  void Make(bool Primary) {
    W = std::make_unique<TfrmCarTracker>(StraightMapHooks(DataDir, [] { return TDateTime(46000.5); }, Primary));
    W->SetMapName(Primary ? "frmCarTracker" : "Map_0");
    W->CommandHooks.Prompts = &Prompts;
    W->CommandHooks.SettingsFile = [this] { return MainIni; };
    // Evaluated at each call, so a test may set ReadIni after Make to read from one file while
    // writes still go to MainIni.
    W->CommandHooks.SettingsFileToRead = [this] { return ReadIni.empty() ? MainIni : ReadIni; };
    // Colours are recorded in decimal: Which 1 with 0x0000FF becomes "1=255".
    W->CommandHooks.DeltaColorChanged = [this](int32_t Which, uint32_t Color) {
      DeltaChanges.push_back(std::to_string(Which) + "=" + std::to_string(Color));
    };
    W->SetChecked("mnuAutoResize", false);
    W->SetChecked("mnuSectionLabels", true);
    W->View().Scale = 1;
    W->View().OffsetY = -200;
    Show(*W, 400, 240);
    // Set a second time so that BuildMapLabels places the labels with these values, even if
    // showing the window altered the view.
    W->View().Scale = 1;
    W->View().OffsetX = 0;
    W->View().OffsetY = -200;
    W->BuildMapLabels(400, 240);
  }
  std::string DefinitionFile() const { return TrackDefinitionFileOf(TrackMapFile); }
  // Delivered synchronously, so the effect can be checked right after the call. The left button
  // counts as held by default, which makes the move a drag.
  static void SendMove(QWidget* Target, QPoint At, Qt::MouseButtons Buttons = Qt::LeftButton,
                       Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QMouseEvent Move(QEvent::MouseMove, QPointF(At), Target->mapToGlobal(QPointF(At)), Qt::NoButton, Buttons, Mods);
    QApplication::sendEvent(Target, &Move);
  }
  // Binary mode keeps line endings as written; a file that cannot be opened gives an empty string.
  static std::string FileText(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }

  std::unique_ptr<TfrmCarTracker> W;
  std::string MainIni;
  std::string ReadIni;
  std::vector<std::string> DeltaChanges;
};
