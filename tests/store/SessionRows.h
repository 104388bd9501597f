/*
 * Copies the in-memory session into the database tables inside a single transaction, so that a
 * load test has something to read back. It goes from the session row to each car, then to the
 * car's laps with their sections and crossings, and finally to its stints. Everything comes from
 * the global model and goes through global table pointers, so the model must be filled and the
 * session database open before the call. Earlier rows are not cleared first.
 */
#pragma once
// Writes the live session into the open session database the way the feed
// decoders store it (Competitors, Session, SessionLog, SectionLog,
// LineCrossingLog, Stints and the SessionInfo row), for the load tests.

#include <string>

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RecordBasics.h"
#include "platform/db/DbTable.h"
#include "store/SessionDatabase.h"
#include "store/SessionInfo.h"

// The start date-time is optional: with the default 0 the StartDateTime column is left unset,
// while StartTime is written either way.
inline void WriteSessionRows(TDateTime startDateTime = 0) {
  const std::string code = LiveSession.SessionCode;
  DbTransaction transaction(*SessionDatabase);
  // This row goes in first because the SaveSessionInfo call at the end adds the track to it.
  DbTable& info = *SessionInfoTable;
  info.Insert();
  info.Set("SessionCode", code);
  info.Set("EventName", LiveSession.EventName);
  info.Set("RunName", LiveSession.RunName);
  info.Set("RunType", LiveSession.RunType);
  info.Set("TrackName", TrackData.TrackName);
  info.Set("TrackLength", TrackData.Length);
  info.Set("StartTime", LiveSession.StartTime);
  if (startDateTime > 0) info.Set("StartDateTime", startDateTime);
  info.Post();
  for (const TCompetitorInfo& c : LiveCompetitors) {
    DbTable& comp = *CompetitorsTable;
    comp.Insert();
    comp.Set("SessionCode", code);
    comp.Set("Number", c.Number);
    comp.Set("FirstName", c.FirstName);
    comp.Set("LastName", c.LastName);
    comp.Set("TeamName", c.TeamName);
    comp.Set("Class", c.ClassName);
    comp.Set("StartPosition", c.StartPosition);
    comp.Post();
    DbTable& s = *SessionTable;
    s.Insert();
    s.Set("SessionCode", code);
    s.Set("Number", c.Number);
    s.Set("Rank", c.Rank);
    s.Set("Laps", c.Laps);
    s.Set("ElapsedTime", c.ElapsedTime);
    s.Set("LapTime", c.LapTime);
    s.Set("FastTime", c.FastTime);
    s.Set("FastLap", c.FastLap);
    s.Set("Status", c.Status);
    s.Set("TrackStatus", c.TrackStatus);
    // Made up from the rank, not taken from the model: rank 1 gets 0, rank 3 gets 3000.
    s.Set("TimeBLeader", 1500 * (c.Rank - 1));
    s.Set("LapsBLeader", 0);
    s.Post();
    // Entry 0 is not a lap and is skipped. A car with no entries writes no lap rows.
    for (size_t l = 1; l < c.LapTimes.size(); ++l) {
      const TLapTimes& lap = c.LapTimes[l];
      DbTable& log = *SessionLogTable;
      log.Insert();
      log.Set("SessionCode", code);
      log.Set("Number", c.Number);
      // The lap row takes its number from the record, while sections and crossings below use the
      // index l. Test data must keep LapTimes[n].Lap equal to n for the three logs to match.
      log.Set("Laps", lap.Lap);
      log.Set("LapTime", lap.LapTime);
      log.Set("ElapsedTime", lap.ElapsedTime);
      log.Set("TOD", lap.TOD);
      log.Set("Rank", lap.Rank);
      log.Set("LapStatus", lap.LapStatus);
      log.Set("TrackStatus", lap.TrackStatus);
      log.Set("Driver", lap.Driver);
      log.Post();
      for (const TSectionTimes& st : lap.Sections) {
        // An entry without a section name is an unfilled slot and gets no row.
        if (st.Section.empty()) continue;
        DbTable& sec = *SectionLogTable;
        sec.Insert();
        sec.Set("SessionCode", code);
        sec.Set("Number", c.Number);
        sec.Set("Section", st.Section);
        sec.Set("Lap", int32_t(l));
        sec.Set("SectionTime", st.SectionTime);
        sec.Set("ElapsedTime", st.ElapsedTime);
        sec.Set("TrackStatus", st.TrackStatus);
        sec.Post();
      }
      for (const TCrossingInfo& x : lap.Crossings) {
        DbTable& cr = *LineCrossingLogTable;
        cr.Insert();
        cr.Set("SessionCode", code);
        cr.Set("Number", c.Number);
        cr.Set("TimeLine", x.TimeLine);
        cr.Set("Lap", int32_t(l));
        cr.Set("ElapsedTime", x.ElapsedTime);
        cr.Set("TOD", x.TOD);
        cr.Set("CrossingStatus", x.CrossingStatus);
        cr.Set("TrackStatus", x.TrackStatus);
        cr.Post();
      }
    }
    // Stints belong to the car and not to a lap, so they are written once, after the lap loop.
    for (const TStint& st : c.Stints) {
      DbTable& t = *StintsTable;
      t.Insert();
      t.Set("SessionCode", code);
      t.Set("Number", c.Number);
      t.Set("DriverName", st.DriverName);
      t.Set("StartLap", st.StartLap);
      t.Set("EndLap", st.EndLap);
      t.Set("StartTime", st.StartTime);
      t.Set("EndTime", st.EndTime);
      t.Post();
    }
  }
  // The track: the session's row gets the track, SectionInfo its sections.
  SaveSessionInfo();
  // Comes after SaveSessionInfo, so the transaction is still open while that runs.
  transaction.Commit();
}
