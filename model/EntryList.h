#pragma once

#include "model/RecordsFwd.h"
// Entry lists: per class, one file in the data folder named after the class
// (the part before any "/"), either an ini file with one section per car or
// a delimited text file ("|", TAB or "," chosen by its header line).

// Fills the competitor's entry data (team, make, sponsor, home town, chassis,
// engine, tyres and drivers) from its class's entry list, in place. A missing
// file, section or line leaves the competitor as it was.
void ImportEntryList(TCompetitorInfo& competitor);

// ImportEntryList remembers which entry-list files exist until the data
// folder changes or this is called (files downloaded or written since).
void ForgetEntryListFiles();
