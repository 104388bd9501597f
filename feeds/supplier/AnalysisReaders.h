#pragma once
// Readers of the "analysis" member of the supplier's timing messages: every
// lap of every car with its sector lists, the drivers' stints, and the pit
// entries and exits. The first analysis message after the channel is joined
// holds the session so far; later ones a lap or a stop each.
//
// ProcessAnalysis routes the members and guards each one: a failure inside
// a member's reader ends that member with one line in the processing log
// ("Error timing.analysis.<member> message:"), and what was written before
// it stays. The readers below it may throw: ESupplierConvertError for a
// value that does not convert, other std::exception for a failure of the
// model or the tables. Every reader takes FeedBufferLock (recursive) for
// the time it runs.

#include "common/DateTime.h"
#include "feeds/supplier/AKSClientPort.h"

class TJsonObject;
struct TCompetitorInfo;

// The "analysis" object of a timing message. Its rows share the consumer's
// transaction when one is open; without one the call opens its own. Class
// ranks and the lap event follow a message that holds "laps" once, laps led
// and flag periods the first message since the analysis cache was emptied.
void ProcessAnalysis(IAKSClient& Client, const TJsonObject& analysis);

// The "laps" member: one entry per car ("participant", "laps").
void ProcessLaps(TAKSContext& aks, const TJsonObject& laps);
// One lap object of a car into its lap record, the SessionLog row of the lap
// and the car's Session row.
void ProcessLap(TAKSContext& aks, TCompetitorInfo& car, const TJsonObject& lap);

// The "stints" member: one entry per car, named by its number.
void ProcessStints(IAKSClient& Client, const TJsonObject& stints);
// One stint of a car; start is the local date-time of the stint's member
// name (-1 when the name is no time stamp).
void ProcessStint(TAKSContext& aks, TCompetitorInfo& car, const TJsonObject& stint, TDateTime start);

// The "pitIn" and "pitOut" members: pit entries and exits per car.
void ProcessPitIn(IAKSClient& Client, const TJsonObject& pitIn);
void ProcessPitOut(IAKSClient& Client, const TJsonObject& pitOut);
