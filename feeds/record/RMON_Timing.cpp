// Timing readers: race "$G", practice "$H", qualifying "$Q", passing "$J"
// and "$JQ", and line crossing "$L" records. Until they are read these
// records change nothing: the race, practice and qualifying readers report
// no usable car (-1, the result 2), the passing readers nothing, and the
// crossing reader an ignored crossing (the result 1).

#include "feeds/record/RMON.h"

int32_t TRMON::ReadRaceInfoRecord(const std::string&) { return -1; }

int32_t TRMON::ReadPracticeQualRecord(const std::string&) { return -1; }

int32_t TRMON::ReadQualifyRecord(const std::string&) { return -1; }

int32_t TRMON::ReadPassingRecord(const std::string&) { return -1; }

int32_t TRMON::ReadQualPassingRecord(const std::string&) { return -1; }

int32_t TRMON::getLineCrossing(const std::string&) { return kCrossingIgnored; }
