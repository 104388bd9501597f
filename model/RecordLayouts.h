#pragma once
// The packed byte layouts of the session model's records, as the session
// snapshot and the telemetry log files hold them: one field table per record
// (field order, widths, reserved spans, 8-byte text, list and object slots),
// tying each slot to its member of the records (model/*Records.h).
//
//   TKBDynamic::WriteTo(stream, LiveCompetitors, KBTypeOf<ArrayOfCompetitors>(), 1,
//                       kdoAnsiStringCodePage);
//
// Lists of these records (ArrayOfCompetitors, ArrayOfFlagInfo...) take their
// descriptions from the std::vector rule of common/RecordStream.h; lap lists
// (TLapTimesArray, a TBlockList) are encoded the same way, entry by entry.

#include "common/RecordStream.h"
#include "model/ClassRecords.h"
#include "model/CompetitorRecords.h"
#include "model/FlagRecords.h"
#include "model/HeatMapRecords.h"
#include "model/LapRecords.h"
#include "model/OrderRecords.h"
#include "model/ReplayRecords.h"
#include "model/SessionRecords.h"
#include "model/TelemetryRecords.h"
#include "model/TrackRecords.h"

// A block list streams like a std::vector of its entries. Writing looks at
// the entries through a const reference, so the empty entries of blocks not
// made are written without making them.
template <class E, size_t N>
struct TKBTypeOf<TBlockList<E, N>> {
  static const TKBTypeInfo& Get() {
    using V = TBlockList<E, N>;
    static const TKBTypeInfo info = KBMakeIndexedArrayType(
        KBTypeOf<E>(), typeid(V),
        [](const void* v) -> int64_t { return static_cast<int64_t>(static_cast<const V*>(v)->size()); },
        [](void* v, int64_t n) { static_cast<V*>(v)->resize(static_cast<size_t>(n)); },
        [](void* v, int64_t i) -> void* { return &(*static_cast<V*>(v))[static_cast<size_t>(i)]; },
        [](const void* v, int64_t i) -> const void* { return &(*static_cast<const V*>(v))[static_cast<size_t>(i)]; });
    return info;
  }
};

// The variant of a name/value pair: 24 bytes that the streaming refuses.
template <>
struct TKBTypeOf<TVariant> {
  static const TKBTypeInfo& Get();
};

template <>
struct TKBTypeOf<TTeamDriver> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TStint> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TTelemetryData> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<ArrayOfTelemetryData> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TSectionTimes> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TCrossingInfo> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TLapTimes> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TLineCrossings> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TLapDetails> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TLapInfo> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TCompetitorInfo> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TValuePair> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TSessionInfo> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TSectionData> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TTimeLine> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TTrackData> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TScoreboard> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TClassLeader> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TFlagInfo> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<THeatMap> {
  static const TKBTypeInfo& Get();
};
template <>
struct TKBTypeOf<TReplayState> {
  static const TKBTypeInfo& Get();
};

// Every record's description, for checks that walk all of them.
const std::vector<const TKBTypeInfo*>& KBRecordLayouts();
