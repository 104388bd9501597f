/*
 * Turns the laps of the live model into CSV text and saves it. SaveCSV settles the path first,
 * then has LapCsvText build the text, converts it to Windows-1252 and writes it through a memory
 * stream. LapCsvText picks the section columns once, while it writes the header, and reads each
 * lap row through the same indices, so values stay under their headings. FeedBufferLock is held
 * while the text is built and is free again before the file is written.
 */
#include "engine/commands/LapCsv.h"

#include <mutex>
#include <utility>

#include "common/Cp1252.h"
#include "common/FileNames.h"
#include "common/MemoryStream.h"
#include "common/Numeric.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/prompts/UserPrompts.h"

namespace {

// Times of the model count 1/(1000 k) s with k the session's time factor.
double Seconds(int64_t Time) {
  // With a factor of 10 a Time of 605000 gives 605 and then 60.5 s. The division is done in
  // double, so fractions are kept.
  const int32_t Factor = TimeFactorOrOne(LiveSession.TimeFactor);
  return static_cast<double>(Time) / 1000.0 / Factor;
}

// A quoted value; a quote inside is doubled so the line still splits right.
std::string Quoted(const std::string& Text) {
  std::string Out = "\"";
  for (char C : Text) {
    if (C == '"') Out += '"';
    Out += C;
  }
  return Out + "\"";
}

// Only the first letter of Status is compared, and case matters. Rows with an empty key just fill
// the table up to its fixed five rows and are passed over.
std::string Word(const std::string& Status, const char* const (&Words)[5][2]) {
  if (Status.empty()) return "Unknown";
  for (const auto& W : Words)
    if (W[0][0] != 0 && Status[0] == W[0][0]) return W[1];
  return Status;
}

bool Exported(const TSectionData& S, bool Basic) {
  if (S.Name == "LAP") return false;
  return !Basic || S.SectionType.find('S') != std::string::npos;
}

}  // namespace

std::string CsvFlagText(const std::string& TrackStatus) {
  static const char* const Words[5][2] = {
      {"G", "Green"}, {"Y", "Yellow"}, {"R", "Red"}, {"U", "Unflagged"}, {"K", "Finish"}};
  return Word(TrackStatus, Words);
}

std::string CsvLocationText(const std::string& LapStatus) {
  static const char* const Words[5][2] = {{"T", "Track"}, {"P", "Pit"}, {"", ""}, {"", ""}, {"", ""}};
  return Word(LapStatus, Words);
}

std::string LapCsvText(bool Basic) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const std::vector<TSectionData>& List = TrackData.SectionList;
  const int Decimals = LiveSession.Decimals;
  std::string Out = "\"Car\",\"Class\",\"Driver\",\"Lap\",\"Lap Time\",\"Session Time\",\"Flag\",\"Location\"";
  std::vector<size_t> Columns;
  for (size_t I = 0; I < List.size(); ++I)
    if (Exported(List[I], Basic)) {
      Columns.push_back(I);
      Out += "," + Quoted(List[I].Name);
    }
  Out += "\r\n";
  for (TCompetitorInfo& C : LiveCompetitors) {
    // L + 1 < size() also holds for an empty list, where size() - 1 would wrap around to a huge
    // number. With 5 entries, laps 1 to 3 are looked at.
    for (size_t L = 1; L + 1 < C.LapTimes.size(); ++L) {
      if (std::as_const(C.LapTimes)[L].LapTime <= 0) continue;  // looked at read only: makes no lap entry
      TLapTimes& Lap = C.LapTimes[L];
      // Columns holds indices into the track's section list, so a lap with fewer sections has to
      // grow before they are used on it below.
      if (Lap.Sections.size() != List.size()) Lap.Sections.resize(List.size());
      Out += Quoted(C.Number) + "," + Quoted(C.ClassName) + "," + Quoted(Lap.Driver) + "," + std::to_string(L) + "," +
             Quoted(FormatSeconds(Seconds(Lap.LapTime), true, Decimals, '.')) + "," +
             Quoted(FormatSeconds(Seconds(Lap.ElapsedTime), true, Decimals, '.')) + "," +
             Quoted(CsvFlagText(Lap.TrackStatus)) + "," + Quoted(CsvLocationText(Lap.LapStatus));
      for (size_t I : Columns) {
        double Value = Seconds(Lap.Sections[I].SectionTime);
        if (Value == 3600.0) Value = 0;  // the "no time" mark of a section
        Out += "," + FormatFixed(Value, Decimals);
      }
      Out += "\r\n";
    }
  }
  return Out;
}

std::string DefaultCsvFileName(const std::string& LogFolder, TDateTime Day) {
  std::string Name;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Name = LiveSession.EventName + "-" + LiveSession.RunName + "_" + LiveSession.RunType;
  }
  // Only the name part is cleaned; LogFolder is put in front afterwards, so its separators are
  // kept.
  return LogFolder + CleanFileName(Name + "_" + FormatDateTime("yyyy-mm-dd", Day) + ".csv");
}

std::string SaveCSV(IUserPrompts* Prompts, const std::string& LogFolder, bool Basic) {
  std::string Path = DefaultCsvFileName(LogFolder, Now());
  if (Prompts) {
    TFileRequest Request;
    Request.Folder = LogFolder;
    Request.FileName = Path;
    Request.Filter = "CSV Files (*.csv);;All Files (*)";
    Request.DefaultExt = "csv";
    // A cancel returns before LapCsvText runs, so the model is left untouched too.
    if (!Prompts->SaveFileDialog(Request, Path)) return {};
  }
  const std::string Text = Utf8ToCp1252(LapCsvText(Basic));
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  Stream.SaveToFile(Path);
  return Path;
}
