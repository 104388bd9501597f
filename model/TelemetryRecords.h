#pragma once
// Telemetry records: a car's latest channels and position state, sample
// lists and the per-car telemetry logs.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. See model/RecordBasics.h for how members relate to the
// packed layout of the session snapshot (model/RecordLayouts.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/RecordBasics.h"

// The latest telemetry channels and position state of a car; also one sample
// of a telemetry log.
struct TTelemetryData {
  bool HasPosition = false;  // set when a position sample arrives; cleared by the telemetry table's reset
  TDateTime LastCrossingDateTime =
      0;  // date-time of the latest passing or crossing (session start date-time plus elapsed time); the elapsed-time
          // update and the overall order compare it with the session's StartDateTime
  int32_t SampleCount = 0;  // samples received
  double FirstSampleTime =
      0;  // time of the first sample (the telemetry table shows SampleCount over the time since it as "Freq.")
  double LastLineTime = 0;              // time of day of the last line crossing, in seconds
  double Distance = 0;                  // lap distance at the last line crossing, metres
  std::array<uint8_t, 8> Reserved37{};  // carried as raw bytes
  double Speed = 0;                     // speed channel
  double RPM = 0;                       // engine speed channel
  double Gear = 0;                      // gear channel
  double Brake = 0;                     // brake channel
  double Throttle = 0;                  // throttle channel
  double Steering = 0;                  // steering channel
  double SpareChannel = 0;              // channel cleared by the telemetry table's reset and not shown
  double TirePressureFL = 0;            // front-left tyre value (telemetry table "FL")
  double TireTempFL = 0;                // front-left tyre temperature ("FLT")
  double TirePressureFR = 0;            // front-right tyre value ("FR")
  double TireTempFR = 0;                // front-right tyre temperature ("FRT")
  double TirePressureRL = 0;            // rear-left tyre value ("RL")
  double TireTempRL = 0;                // rear-left tyre temperature ("RLT")
  double TirePressureRR = 0;            // rear-right tyre value ("RR")
  double TireTempRR = 0;                // rear-right tyre temperature ("RRT")
  // +165: text slot that is always empty
  // +173: text slot that is always empty
  // +181: text slot that is always empty
  // +189: text slot that is always empty
  double FuelUsed = 0;                    // fuel used
  double PushToPassTime = 0;              // push-to-pass time left
  std::array<uint8_t, 8> Reserved213{};   // carried as raw bytes
  double StageValue1 = 0;                 // value read by the scoreboard stage colouring
  double StageValue2 = 0;                 // value read by the scoreboard stage colouring
  std::array<uint8_t, 8> Reserved237{};   // carried as raw bytes
  double StageValue3 = 0;                 // value read by the scoreboard stage colouring
  std::array<uint8_t, 24> Reserved253{};  // carried as raw bytes
  double MaxSpeed = 0;                    // highest speed ("MaxSpeed")
  std::string TireCompound;               // tyre text ("Tire")
  double PushToPassValue = 0;             // push-to-pass channel ("P2P")
  bool PushToPassOn = false;              // push-to-pass active
  int32_t PositionStatus = 0;             // status number of the latest position sample (supplier position feed)
  std::array<uint8_t, 8> Reserved306{};   // carried as raw bytes
  double EstimatedDistance = 0;           // estimated distance along the lap, metres
  double EstimateTime = 0;                // time of the estimate
  double DisplayDistance = 0;            // lap distance at which the track map draws the car, metres; written only by
                                         // the map's position estimate
  std::array<uint8_t, 8> Reserved338{};  // carried as raw bytes
  double BrakeFullScale = 0;             // full-scale value of the brake channel
  int32_t CurrentSection = 0;             // section the car is in
  int32_t LastTimeLine = 0;               // index of the last timing line crossed
  int32_t LastTrackLineIndex =
      0;  // index of the track line that corresponds to the last line crossed (its name with the first "P" made "T")
  std::string LastLineName;               // name of the last timing line crossed
  std::string LastLineFlag;               // session flag when the last line was crossed
  int32_t LastLineElapsed = 0;            // elapsed time at the last line crossed
  double MaxRPM = 0;                      // highest engine speed ("MaxRPM")
  std::array<uint8_t, 8> Reserved394{};   // carried as raw bytes
  double MaxValue = 0;                    // maximum shown beside the altitude
  std::array<uint8_t, 40> Reserved410{};  // carried as raw bytes
  double SampleTOD = 0;                   // time of day of the applied position sample, milliseconds ("TOD")
  std::array<uint8_t, 4> Reserved458{};   // carried as raw bytes
  TDateTime DistanceTime = 0;             // when the telemetry lap distance last arrived
  TDateTime SampleTime = 0;               // when the telemetry channels last arrived
  double MapPosition = 0;                 // value read by the linear map when it places the car
  TDateTime RPMTime = 0;                  // when the engine speed last arrived
  std::array<uint8_t, 24> Reserved494{};  // carried as raw bytes
  std::string Source;                     // text naming the position source ("LoA", "X2", "Ostra")
  double Altitude = 0;                    // GPS altitude
  double Latitude = 0;                    // GPS latitude
  double Longitude = 0;                   // GPS longitude
  double NewAltitude = 0;                 // altitude of the latest position sample, not yet applied
  double NewLatitude = 0;   // latitude of the latest position sample (degrees; the feed's value divided by 1,000,000)
  double NewLongitude = 0;  // longitude of the latest position sample (degrees; the feed's value divided by 1,000,000)
  TDateTime PositionTime = 0;     // arrival time of the applied position sample
  TDateTime NewPositionTime = 0;  // arrival time of the latest position sample
};

// A telemetry sample list owned by a car or a lap (the samples of one lap).
class TTelemetrySampleList : public TOwnedObject {
 public:
  std::vector<TTelemetryData> Samples;
  int64_t Count() const { return static_cast<int64_t>(Samples.size()); }
  void Clear() { Samples.clear(); }
};

// One car's telemetry log (a record, not a list).
struct ArrayOfTelemetryData {
  std::string Number;                   // car number of the log
  std::array<uint8_t, 4> Reserved8{};   // carried as raw bytes
  std::vector<TTelemetryData> Samples;  // the samples
};

// All cars' telemetry logs, one per car.
using ArrayOfTelemLog = std::vector<ArrayOfTelemetryData>;
