#pragma once
// What every record of the session model shares: the date-time type and the
// handle by which a record owns an object.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. The packed byte layout that the session snapshot uses is
// described separately, field by field, in model/RecordLayouts.h. A record's
// members are declared in the order of that layout; "ReservedNNN" members
// are spans at byte NNN of the layout that nothing in the program reads or
// sets but that a snapshot carries through unchanged. Text slots of the
// layout that nothing sets have no member at all (they stream as empty).
//
// Every member starts zero or empty: a new record equals the zero-filled
// record the rest of the program expects, and whoever creates a record
// (FindCompetitor, FindRaceClass, FindTimeLine...) sets its starting values.

#include <memory>

using TDateTime = double;  // days since 1899-12-30, the time of day as the fraction

// An object a record owns through a handle: a car-number picture or a list of
// telemetry samples. The model only holds, copies and releases the handle;
// the layer that makes the object (a window, a feed reader) derives from this
// class. Release() is called when the model drops the object; a failure there
// is ignored by the model.
class TOwnedObject {
 public:
  virtual ~TOwnedObject() = default;
  virtual void Release() {}
};
using TObjectRef = std::shared_ptr<TOwnedObject>;

struct TTelemetryData;
class TTelemetrySampleList;
using TTelemetryListRef = std::shared_ptr<TTelemetrySampleList>;
