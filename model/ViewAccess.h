#pragma once

#include "model/CompetitorRecords.h"
#include "model/LiveView.h"
#include "model/OrderRecords.h"
// The view the standings work on: the live model outside a replay, the
// replay's frozen copy while one is positioned (chosen by SelectViewModel).

inline ArrayOfCompetitors& ViewList() { return *ViewCompetitors; }
inline TArrayOfScoreboard& ViewOrder() { return *ViewScoreboard; }

inline bool IsCompetitorIndex(int32_t index, const ArrayOfCompetitors& list) {
  return index >= 0 && size_t(index) < list.size();
}
