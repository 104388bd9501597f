// The weather, race-control and position channels of the supplier feed.
#include <cmath>
#include <optional>

#include "common/Colors.h"
#include "common/DateTime.h"
#include "common/Json.h"
#include "feeds/supplier/AKSDispatch.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/LiveEventSupport.h"
#include "feeds/supplier/ReaderSupport.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/TelemetryRecords.h"

using namespace aks;

namespace {

// A missing value prints as "null", so callers can log whatever they received without testing the
// pointer.
std::string ChannelIndented(const TJson* value) { return value ? value->ToString(true, false, 2) : "null"; }

// Memo lines collect in AKSResult, each ended by a line break, whereas WriteParsed and WriteError
// are called for the other messages of these channels.
void ChannelMemoLine(TAKSContext& aks, const std::string& text) { aks.AKSResult += text + "\r\n"; }

// The memo line of a channel value that is no object.
std::string ScalarLine(const TJson* value) {
  if (!value || value->IsNull()) return "Null";
  if (value->IsArray()) return "Array";
  if (value->IsNumber()) return ShortestDecimal(value->AsNumber());
  if (value->IsString()) return "\"" + value->AsString() + "\"";
  return JsonText(value);  // true, false
}

// A decimal member in JSON's own form, whatever the user's locale.
double Decimal(const TJson* value) { return ToDecimal(TextOf(value)); }

TDateTime SupplierTime(const TJson* value) { return SupplierDateTime(value); }

// A position member's car: its name is the car number (added when unknown).
TCompetitorInfo* PositionCar(const std::string& name) {
  // The name is checked first because the lookup adds unknown cars, and an unusable name must not
  // create one. The pointer returned leads into LiveCompetitors and should not be kept beyond the
  // next lookup, which may grow the list.
  if (!UsableCarNumber(name)) return nullptr;
  const int32_t index = FindCompetitor(name, -1, true);
  if (index < 0 || static_cast<size_t>(index) >= LiveCompetitors.size()) return nullptr;
  return &LiveCompetitors[static_cast<size_t>(index)];
}

// The coordinates are optional so that an absent one leaves the car's last value alone. The status
// has no such mark: when it is absent, 0 is written to the car.
struct TPosition {
  std::optional<double> lat, lon;
  int32_t status = 0;
};

// lat, lon (millionths of a degree) and status of one car; nullopt when the
// value is no object or a field is no number.
std::optional<TPosition> ReadPosition(const TJson* value) {
  const TJsonObject* o = AsObject(value);
  if (!o) return std::nullopt;
  TPosition p;
  if (const TJson* v = Member(*o, "lat")) {
    // One field of the wrong type rejects the whole position, so a car does not get a new latitude
    // paired with an old longitude from a damaged value.
    if (!v->IsNumber()) return std::nullopt;
    // For example, 45123456 becomes 45.123456 degrees.
    p.lat = v->AsNumber() / 1000000.0;
  }
  if (const TJson* v = Member(*o, "lon")) {
    if (!v->IsNumber()) return std::nullopt;
    p.lon = v->AsNumber() / 1000000.0;
  }
  if (const TJson* v = Member(*o, "status")) {
    // The range test comes before the cast because converting a double outside the int32_t range
    // is undefined in C++. The fraction is cut toward zero, so -1.7 gives -1.
    if (!v->IsNumber() || !std::isfinite(v->AsNumber()) || std::fabs(v->AsNumber()) > 2147483647.0) return std::nullopt;
    p.status = static_cast<int32_t>(std::trunc(v->AsNumber()));
  }
  return p;
}

void CountSample(TTelemetryData& live, TDateTime now) {
  // The negated comparison also catches a NaN start time. The first sample sets the start and
  // resets the count, and the increment below then makes it 1.
  if (!(live.FirstSampleTime > 0)) {
    live.FirstSampleTime = now;
    live.SampleCount = 0;
  }
  ++live.SampleCount;
}

// Finds the car of each member, reads its position and hands both to apply. The car is looked up
// before the value is checked, so a usable but unknown number is added even if its position is
// then rejected. A rejected position writes two error lines and the loop goes on with the next
// car.
template <typename Apply>
void ForEachPosition(IAKSClient& Client, const TJsonObject& cars, Apply apply) {
  TAKSContext& aks = Client.Context();
  for (int32_t m = 0; m < cars.MemberCount(); ++m) {
    const TJson* value = cars.GetMemberValue(m);
    TCompetitorInfo* car = PositionCar(cars.GetMemberName(m));
    if (!car) continue;
    const std::optional<TPosition> p = ReadPosition(value);
    if (!p) {
      aks.WriteError("ERROR processing gps, not array of gps locations:");
      aks.WriteError(ChannelIndented(value));
      continue;
    }
    apply(*car, *p);
  }
}

}  // namespace

void processweather(IAKSClient& Client, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = "weather";
  // The stamp is set before the type check, so it also records the arrival of a value that turns
  // out to be no object.
  Client.Stamps().weatherTimestamp = Client.NowStamp();
  const TJsonObject* weather = AsObject(value);
  if (!weather) {
    ChannelMemoLine(aks, ScalarLine(value));
    return;
  }
  for (int32_t m = 0; m < weather->MemberCount(); ++m) {
    const std::string& name = weather->GetMemberName(m);
    const TJson* v = weather->GetMemberValue(m);
    if (name == "currentData") {
      // The current report and the history pass through the same reader. Its time check drops
      // older reports, so the order of the two members does not let history overwrite newer
      // weather. The flag keeps history from moving the session clock.
      ProcessWeatherData(Client, v, true);
    } else if (name == "sessionData") {
      const TJsonObject* history = AsObject(v);
      // This throw leaves processweather, so members after sessionData are not read; reports
      // applied before it stay.
      if (!history) throw ESupplierConvertError("sessionData is no object");
      for (int32_t h = 0; h < history->MemberCount(); ++h)
        ProcessWeatherData(Client, history->GetMemberValue(h), false);
    }
  }
}

void ProcessWeatherData(IAKSClient& Client, const TJson* value, bool live) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* report = AsObject(value);
  if (!report) return;
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = "weatherData";
  // The fields are collected first and applied after the loop. The member dayTime may stand
  // anywhere in the report and decides whether the rest counts, and a conversion that throws
  // leaves LiveSession unchanged.
  std::optional<TDateTime> time;
  std::optional<double> amb, track, humidity, pressure, wind, direction;
  for (int32_t m = 0; m < report->MemberCount(); ++m) {
    const std::string& name = report->GetMemberName(m);
    const TJson* v = report->GetMemberValue(m);
    if (name == "dayTime")
      time = SupplierTime(v);
    else if (name == "ambientTemperatureF")
      amb = Decimal(v);
    else if (name == "trackTemperatureF")
      track = Decimal(v);
    else if (name == "humidity")
      humidity = Decimal(v);
    else if (name == "pressureInHg")
      pressure = Decimal(v);
    else if (name == "windSpeedMi")
      wind = Decimal(v);
    else if (name == "windDirection")
      direction = Decimal(v);
    else if (name == "ambientTemperature" || name == "trackTemperature" || name == "pressure" || name == "windSpeed") {
    } else {
      // The four names without a unit suffix are known and passed over just above; the values used
      // are the Fahrenheit, inHg and miles variants.
      aks.WriteParsed("Unknown Weather message:" + name + " - " + ChannelIndented(v));
    }
  }
  TSessionInfo& s = LiveSession;
  // A report without a time, or one no newer than the last applied, changes nothing. An equal time
  // is dropped too, so a repeated report has no effect.
  if (!time || !(*time > s.WeatherTime)) return;
  s.WeatherTime = *time;
  if (amb) s.AmbTemp = *amb;
  if (track) s.TrackTemp = *track;
  // Humidity is stored as a fraction: 55 becomes 0.55.
  if (humidity) s.Humidity = *humidity / 100.0;
  if (pressure) s.Pressure = *pressure;
  if (wind) s.WindSpeed = *wind;
  // The finite and size tests keep the cast to int64_t defined. The fraction is cut, so 182.7 is
  // stored as the text "182".
  if (direction && std::isfinite(*direction) && std::fabs(*direction) < 1e15)
    s.WindDirection = std::to_string(static_cast<int64_t>(std::trunc(*direction)));
  // The clock and its text move together, and forward only.
  if (live && *time > s.CurrentDateTime) {
    s.CurrentDateTime = *time;
    s.TimeOfDay = FormatDateTime("h:nn:ss", *time);
  }
}

void processraceControl(IAKSClient& Client, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  Client.Stamps().raceControlTimestamp = Client.NowStamp();
  aks.AKSProcessingChannel = "raceControl";
  const TJsonObject* rc = AsObject(value);
  if (!rc) {
    ChannelMemoLine(aks, ScalarLine(value));
    return;
  }
  // Both message lists are read the same way. A list or a message that is no object is skipped
  // without a line, while a message that throws ends the rest of the channel value.
  for (int32_t m = 0; m < rc->MemberCount(); ++m) {
    const std::string& name = rc->GetMemberName(m);
    const TJson* v = rc->GetMemberValue(m);
    if (name == "messages" || name == "currentMessages") {
      if (const TJsonObject* messages = AsObject(v))
        for (int32_t i = 0; i < messages->MemberCount(); ++i)
          if (AsObject(messages->GetMemberValue(i))) ProcessRCMessage(Client, messages->GetMemberValue(i));
    } else {
      ChannelMemoLine(aks, "Unknown raceControl message:" + name + "=" + ChannelIndented(v));
    }
  }
}

void ProcessRCMessage(IAKSClient& Client, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = "RCMessage";
  const TJsonObject* message = AsObject(value);
  if (!message) return;
  // The message is built up in a local record, so a field that throws part way means no message is
  // raised at all.
  TRCMessage rc;
  for (int32_t m = 0; m < message->MemberCount(); ++m) {
    const std::string& name = message->GetMemberName(m);
    const TJson* v = message->GetMemberValue(m);
    if (name == "text") {
      rc.Text = TextOf(v);
    } else if (name == "dayTime") {
      rc.When = SupplierTime(v);
    } else if (name == "showTime") {
      rc.ShowTime = SupplierTime(v);
    } else if (name == "hideTime") {
      rc.HideTime = SupplierTime(v);
    } else if (name == "backgroundColor" || name == "foregroundColor") {
      // "#RRGGBB"; a background that does not convert is taken as 0, a
      // foreground fails the rest of the member.
      const std::string text = TextOf(v);
      TColor color = 0;
      // The length is tested first, so an empty text is not indexed. The "#" is required here and
      // removed before the conversion.
      const bool ok =
          text.size() == 7 && text[0] == '#' && TryHtmlColorToColor(std::string_view(text).substr(1), color);
      if (name == "backgroundColor") {
        rc.Background = ok ? color : 0;
      } else {
        if (!ok) throw ESupplierConvertError("'" + text + "' is not a colour");
        rc.Foreground = color;
      }
    } else if (name == "blinkTime") {
      rc.BlinkTime = TextInt32(v);
    } else if (name == "line") {
      rc.Line = TextInt32(v);
    } else if (name == "id") {
      rc.Id = TextInt32(v);
    } else if (name == "groupText") {
      rc.GroupText = TextOf(v);
    } else if (name == "blink" || name == "isNull") {
    } else {
      // The members blink and isNull are accepted without effect; other unlisted names get a memo
      // line and the message is still used.
      ChannelMemoLine(aks, "Unknown Message field:" + name + "=" + ChannelIndented(v));
    }
  }
  // The message is raised after all its fields have been read, and a message without a time above
  // 0 is dropped.
  if (rc.When > 0) Client.RaiseNewMessage(rc);
}

void ProcessGPS(IAKSClient& Client, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  const TJsonObject* cars = AsObject(value);
  if (!cars) {
    LogUnhandledJSON(aks, "*** unknown gpsobject->", value);
    return;
  }
  aks.AKSProcessingChannel = "gps";
  // One stamp is taken for the whole message, so all its cars share the same position time.
  const TDateTime now = Client.NowStamp();
  Client.Stamps().gpsTimestamp = now;
  ForEachPosition(Client, *cars, [now](TCompetitorInfo& car, const TPosition& p) {
    TTelemetryData& live = car.Live;
    // A position with just one coordinate updates that one and keeps the other from before.
    if (p.lat) live.Latitude = *p.lat;
    if (p.lon) live.Longitude = *p.lon;
    live.PositionStatus = p.status;
    live.PositionTime = now;
    live.SampleTOD = static_cast<double>(TodMs(now));
    live.HasPosition = true;
    live.Source = "X2";
    CountSample(live, now);
  });
}

void ProcessRGPS(IAKSClient& Client, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  const TJsonObject* cars = AsObject(value);
  if (!cars) return;
  aks.AKSProcessingChannel = "rgps";
  const TDateTime now = Client.NowStamp();
  Client.Stamps().rgpsTimestamp = now;
  // The box is read once before the loop, so all cars of the message are treated alike.
  const bool gpsChecked = Client.ChannelBoxes().GPS;
  ForEachPosition(Client, *cars, [now, gpsChecked](TCompetitorInfo& car, const TPosition& p) {
    TTelemetryData& live = car.Live;
    // These positions go to the separate New fields first, so they can be kept beside those
    // ProcessGPS writes.
    if (p.lat) live.NewLatitude = *p.lat;
    if (p.lon) live.NewLongitude = *p.lon;
    live.NewPositionTime = now;
    live.PositionStatus = p.status;
    // While the GPS box is checked, the main coordinates are left to ProcessGPS. Otherwise they
    // are copied from the New fields rather than from p, so a coordinate absent from this message
    // falls back to the last one received here. The sample is counted in this branch alone, when
    // the main position is written.
    if (!gpsChecked) {
      live.Latitude = live.NewLatitude;
      live.Longitude = live.NewLongitude;
      live.Altitude = live.NewAltitude;
      live.PositionTime = live.NewPositionTime;
      live.SampleTOD = static_cast<double>(TodMs(live.PositionTime));
      CountSample(live, now);
    }
    live.Source = "X2";
    live.HasPosition = true;
  });
}
