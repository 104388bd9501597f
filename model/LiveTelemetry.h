#pragma once
// The telemetry logs of all cars.

#include "model/TelemetryRecords.h"

extern ArrayOfTelemLog TelemetryLogs;
