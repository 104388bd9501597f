/*
 * Reads a track map and its pit lane from point files into shared lists and fits them to the map
 * windows. LoadMap asks for a file, unpacks an archive if need be and calls LoadTrackFile, which
 * itself turns to LoadMap when its file does not exist; a depth counter breaks that circle. Only
 * the primary window reads files. The others draw the points it left in TrackPoints and PitPoints,
 * so it has to load first. The track data and the map file's name are used under FeedBufferLock
 * here, taken in short stretches between the file work and the messages.
 */
#include "windows/maps/core/PointFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>

#include "common/DataFolder.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/Tokens.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/zip/ZipArchive.h"
#include "windows/maps/core/CircleTrack.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/ViewTransform.h"

TMapFileHooks MapFileHooks;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
namespace fs = std::filesystem;

// The error_code form reports a failed check as "no file" instead of throwing.
bool IsFile(const std::string& Name) {
  std::error_code Error;
  return !Name.empty() && fs::is_regular_file(fs::u8path(Name), Error);
}

bool IsFolder(const std::string& Name) {
  std::error_code Error;
  return !Name.empty() && fs::is_directory(fs::u8path(Name), Error);
}

bool EndsWithNoCase(const std::string& Text, std::string_view Ending) {
  return Text.size() >= Ending.size() && SameText(std::string_view(Text).substr(Text.size() - Ending.size()), Ending);
}

// The folder part of a path, ending with "/".
std::string FolderOf(const std::string& Path) {
  // Only "/" counts as a separator. A name without one gives an empty folder, so joining folder
  // and name still yields the same path.
  const size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string FileNamePartOf(const std::string& Path) {
  const size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The first "_Pit" of the file name removed (exact case): a pit file names
// its track's map file.
std::string WithoutPit(const std::string& Path) {
  // The search starts after the last "/", so folders keep their names: "Old_Pit/Road_Pit.csv"
  // becomes "Old_Pit/Road.csv".
  const size_t NameAt = Path.find_last_of('/') == std::string::npos ? 0 : Path.find_last_of('/') + 1;
  const size_t At = Path.find("_Pit", NameAt);
  if (At == std::string::npos) return Path;
  return Path.substr(0, At) + Path.substr(At + 4);
}

std::string WithExtension(const std::string& Path, const std::string& Extension) {
  const size_t NameAt = Path.find_last_of('/') == std::string::npos ? 0 : Path.find_last_of('/') + 1;
  const size_t Dot = Path.find_last_of('.');
  // A dot in a folder name is no extension: "v1.2/Road" has the ending appended, "v1.2/Road.csv"
  // has its own replaced.
  if (Dot == std::string::npos || Dot < NameAt) return Path + Extension;
  return Path.substr(0, Dot) + Extension;
}

void Show(const TMapFileHooks& Hooks, const std::string& Text, TMessageKind Kind = TMessageKind::Error) {
  // Without a prompts object the message is dropped and the load carries on.
  if (Hooks.Prompts) Hooks.Prompts->ShowMessage(Text, Kind);
}

std::string JoinedRefusals(const TExtractReport& Report) {
  std::string Text;
  for (const std::string& R : Report.Refused) Text += (Text.empty() ? "" : "; ") + R;
  return Text;
}

// Extracts an archive into Folder; the entries it refused (absolute names,
// ".." parts, links and other non-files) are named in one message. The
// stored name of the first "*.csv" file that was written, "" when none.
std::string ExtractMapArchive(const std::string& Archive, const std::string& Folder, const TMapFileHooks& Hooks,
                              bool& Opened) {
  TZipReader Zip;
  std::string Error;
  // Opened and the returned name are separate answers: an archive that cannot be opened gives
  // false, one without a map gives true and an empty name. Both callers treat the two cases
  // differently.
  Opened = Zip.Open(Archive, &Error);
  if (!Opened) return {};
  const TExtractReport Report = Zip.ExtractAll(Folder);
  if (!Report.Refused.empty())
    Show(Hooks, "Entries of " + Archive + " not extracted: " + JoinedRefusals(Report), TMessageKind::Warning);
  if (!Report.Ok()) Show(Hooks, "Error extracting " + Archive + ": " + Report.Error, TMessageKind::Warning);
  // Entries are tried in the archive's order and must also appear in Written, so a "*.csv" that
  // was refused is not returned. The mask looks at the bare file name, so a map inside a folder
  // counts, and its stored name keeps that folder.
  for (const TZipEntry& E : Zip.Entries()) {
    if (E.IsFolder || E.IsLink || E.IsSpecial || !MatchesFileMask(FileNamePartOf(E.Name), "*.csv")) continue;
    for (const std::string& W : Report.Written)
      if (W == E.Name) return E.Name;
  }
  return {};
}

// The point of one line; false when the line is in error.
bool ParsePoint(std::string_view Line, bool WithExtras, TTrackArray& P) {
  // The first field is cut off and ignored. With extras, "7,12.5,100,-40,3,T" gives Distance 12.5,
  // X 100, Y -40, Extra 3 and Outline true. CutField shortens Line as it goes, so an empty Line
  // further down means that no fields are left.
  CutField(Line, ",");
  double Values[3];
  for (double& V : Values)
    if (!TryStrToFloat(CutField(Line, ","), V, '.')) return false;
  P = TTrackArray{};
  P.Distance = Values[0];
  P.X = Values[1];
  P.Y = Values[2];
  // The extras may be missing even when they are asked for, but an Extra that is present must be a
  // number or the whole line is in error.
  if (!WithExtras || Line.empty()) return true;
  if (!TryStrToFloat(CutField(Line, ","), P.Extra, '.')) return false;
  if (!Line.empty()) P.Outline = CutField(Line, ",") == "T";
  return true;
}

bool ReadWholeFile(const std::string& FileName, std::string& Text) {
  // Binary mode leaves the line breaks as stored; ReadPointText takes off the "\r" itself.
  std::ifstream In(fs::u8path(FileName), std::ios::binary);
  if (!In) return false;
  Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return !In.bad();
}

// The load depth of "Load Map": a file chosen there that does not exist
// fails the load instead of opening the dialog again.
int LoadMapDepth = 0;

// Steps every window takes: the lap length from the points, the circle
// track, the fit and the start/finish point.
void TakeSharedMap(TMapViewState& View, const TMapFileHooks& Hooks) {
  double Miles = 0;
  {
    Lock L(FeedBufferLock);
    // When no lap length is known, each point counts as one metre, and the miles are rounded to
    // four decimals: 4000 points give 24854.85, rounded to 24855, hence 2.4855 miles.
    if (TrackData.Length == 0)
      TrackData.Length =
          static_cast<double>(RoundHalfEven(static_cast<double>(TrackPoints.size()) * 100000000.0 / 16093440.0)) /
          10000.0;
    Miles = TrackData.Length;
  }
  if (Miles > 0) setCircleTrack(View);
  FitMapToView(View, 0, 0);
  View.RedrawTrack = true;
  if (Hooks.LayoutWindow) Hooks.LayoutWindow(View);
  // Taken last, after the fit and the layout callback. Without screen points the old position
  // stays.
  if (!View.TrackScreenPoints.empty()) View.StartFinishPoint = View.TrackScreenPoints[0];
}

// Section distances and lengths of a user-defined track from its lines, and
// the indexes of the control lines and of the pit lane section.
void DeriveSectionDistances() {
  // Runs with FeedBufferLock held by the caller.
  if (!TrackData.CustomDefined) return;
  for (TSectionData& S : TrackData.SectionList) {
    const int32_t Start = FindTimeLine(S.StartLine, false);
    const int32_t End = FindTimeLine(S.EndLine, false);
    // A line that is not found leaves the distance at the -1 LoadTrackFile has just put there.
    if (Start >= 0) S.StartDistance = TrackData.TimeLines[static_cast<size_t>(Start)].LapDistance;
    if (End >= 0) S.EndDistance = TrackData.TimeLines[static_cast<size_t>(End)].LapDistance;
    // Distances are in metres, the length in miles. A section across the start/finish line comes
    // out negative and gains one lap: from 3800 m to 200 m on a 2.5 mile track is -2.2369 + 2.5 =
    // 0.2631 miles.
    S.Length = (S.EndDistance - S.StartDistance) / kMetresPerMile;
    if (S.Length < 0) S.Length += TrackData.Length;
  }
  TrackData.ControlLineIndex = FindTimeLine(TrackData.ControlLine, false);
  TrackData.PitControlLineIndex = FindTimeLine(TrackData.PitControlLine, false);
  PitSectionIndex = FindSection(PitSectionName);
}

}  // namespace

TPointFileResult ReadPointText(std::string_view Text, bool WithExtras, std::vector<TTrackArray>& Points) {
  Points.clear();
  // The lines, a final line break ending the last line rather than
  // beginning an empty one.
  std::vector<std::string_view> Lines;
  while (!Text.empty()) {
    const size_t Break = Text.find('\n');
    std::string_view Line = Text.substr(0, Break);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    Lines.push_back(Line);
    if (Break == std::string_view::npos) break;
    Text.remove_prefix(Break + 1);
  }
  // One ahead: the last line is never parsed.
  TPointFileResult Result;
  // "A\nB\n" holds two lines, of which only A is parsed; a text of a single line yields no points.
  for (size_t i = 0; i + 1 < Lines.size(); ++i) {
    if (Lines[i].empty()) continue;
    TTrackArray P;
    if (!ParsePoint(Lines[i], WithExtras, P)) {
      Result.Status = TPointFileResult::BadLine;
      // Counts points and not lines: after four points and two blank lines the number is 5. The
      // points read so far stay in the list, and the caller decides whether to use them.
      Result.Line = static_cast<int32_t>(Points.size()) + 1;
      return Result;
    }
    Points.push_back(P);
  }
  return Result;
}

TPointFileResult ReadPointFile(const std::string& FileName, bool WithExtras, std::vector<TTrackArray>& Points) {
  std::string Text;
  if (!ReadWholeFile(FileName, Text)) {
    Points.clear();
    return {TPointFileResult::CannotOpen, 0};
  }
  return ReadPointText(Text, WithExtras, Points);
}

void PadPointList(std::vector<TTrackArray>& Points) {
  if (Points.empty()) return;
  // The list grows until its last index is a multiple of 3: 11 points end at index 10, which
  // becomes 12, so there are 13. The added points stand where the first one does, which closes the
  // loop, and carry the last distance so that the distances do not drop back.
  const size_t L = Points.size() - 1;
  if (L % 3 == 0) return;
  const size_t Last = L - L % 3 + 3;
  TTrackArray Pad;
  Pad.Distance = Points[L].Distance;
  Pad.X = Points[0].X;
  Pad.Y = Points[0].Y;
  Points.resize(Last + 1, Pad);
}

// "Road.csv" gives "Road_Pit.csv"; WithoutPit goes the other way.
std::string PitFileOf(const std::string& MapFile) { return WithExtension(MapFile, "_Pit.csv"); }

bool LoadTrackFile(TMapViewState& View, std::string FileName, const TMapFileHooks& Hooks) {
  // A window other than the primary ignores FileName. It sizes its own pit screen points to the
  // shared list and fits the map already in memory.
  if (!View.Primary) {
    View.PitScreenPoints.resize(PitPoints.size());
    TakeSharedMap(View, Hooks);
    return true;
  }
  const std::string Folder = Hooks.MapsFolder ? *Hooks.MapsFolder : std::string();
  // The bare maps folder stands for the "map.csv" inside it.
  if (FileName == Folder) FileName += "map.csv";
  FileName = WithoutPit(FileName);
  if (!IsFile(FileName)) {
    // Inside LoadMap the failure goes back to its caller, which reports it; calling LoadMap again
    // from here would nest dialogs. Outside it the answer is true even if the user cancels the
    // dialog.
    if (LoadMapDepth > 0) return false;
    LoadMap(View, Hooks);
    return true;
  }
  if (EndsWithNoCase(FileName, ".zip")) {
    const std::string Into = Folder.empty() ? FolderOf(FileName) : Folder;
    bool Opened = false;
    const std::string Entry = ExtractMapArchive(FileName, Into, Hooks, Opened);
    if (!Opened) {
      Show(Hooks, kErrorLoadingTrackMap);
      return false;
    }
    // The points already loaded stay as they are when the archive holds no map.
    if (Entry.empty()) {
      Show(Hooks, kNoMapInArchive, TMessageKind::Warning);
      return true;
    }
    // The file as it was extracted (an entry's folders are kept).
    FileName = Into + Entry;
  }
  if (EndsWithNoCase(FileName, ".ini") && IsFile(WithExtension(FileName, ".csv")))
    FileName = WithExtension(FileName, ".csv");
  // Kept before the next line strips "_Pit", which the name of an unpacked file may still carry.
  View.OpenDialogFileName = FileName;
  FileName = WithoutPit(FileName);
  {
    Lock L(FeedBufferLock);
    TrackMapFile = FileName;
  }

  // Filled locally first, so the shared list never holds a half-read track.
  std::vector<TTrackArray> Track;
  const TPointFileResult TrackRead = ReadPointFile(FileName, true, Track);
  if (TrackRead.Status == TPointFileResult::CannotOpen) {
    TrackPoints.clear();
    PitPoints.clear();
    Show(Hooks, kErrorLoadingTrackMap);
    return false;
  }
  // Returns true although the lists are emptied: the user has been told which line is wrong, and
  // false would make LoadMap try the same file again.
  if (TrackRead.Status == TPointFileResult::BadLine) {
    TrackPoints.clear();
    PitPoints.clear();
    View.PitScreenPoints.clear();
    Show(Hooks, kErrorInTrackMap + FileName + " on line " + std::to_string(TrackRead.Line));
    return true;
  }
  PadPointList(Track);
  TrackPoints = std::move(Track);

  // Without a pit file the track's own file is read a second time, so the pit lane follows the
  // track.
  const std::string PitFile = IsFile(PitFileOf(FileName)) ? PitFileOf(FileName) : FileName;
  std::vector<TTrackArray> Pit;
  const TPointFileResult PitRead = ReadPointFile(PitFile, false, Pit);
  if (PitRead.Status == TPointFileResult::CannotOpen) {
    PitPoints.clear();
    View.PitScreenPoints.clear();
    Show(Hooks, kErrorLoadingTrackMap);
    return false;
  }
  if (PitRead.Status == TPointFileResult::BadLine) {
    // The points before the bad line are used, and default points fill the list up to the track's
    // count: 40 good ones on a track of 1000 points become 1000.
    if (Pit.size() < TrackPoints.size()) Pit.resize(TrackPoints.size());
    PitPoints = std::move(Pit);
    View.PitScreenPoints.resize(PitPoints.size());
    Show(Hooks, kErrorInPitMap + FileName + " on line " + std::to_string(PitRead.Line));
    return true;
  }
  PadPointList(Pit);
  PitPoints = std::move(Pit);
  View.PitScreenPoints.resize(PitPoints.size());

  // Remembered before LoadTrackDefinition, which may replace them; the comparison below needs the
  // names from before the load.
  std::string ControlLine, PitControlLine;
  {
    Lock L(FeedBufferLock);
    ControlLine = TrackData.ControlLine;
    PitControlLine = TrackData.PitControlLine;
  }
  LoadTrackDefinition(View);
  {
    Lock L(FeedBufferLock);
    // Clears the distances of the map before, so that a section whose lines are not found cannot
    // keep them.
    for (TSectionData& S : TrackData.SectionList) S.StartDistance = S.EndDistance = -1;
    // With no earlier control line there is nothing to compare, and the sections just loaded are
    // kept.
    if (!ControlLine.empty() &&
        (TrackData.ControlLine != ControlLine || TrackData.PitControlLine != PitControlLine)) {
      // Sections and lines of other control lines mean nothing on this map.
      TrackData.TimeLines.clear();
      TrackData.SectionList.clear();
      TrackData.Sections = TrackData.LSections = TrackData.SSections = TrackData.SPSections = 0;
      TrackData.TrackDefinition = "X";
      TrackData.SpareDefinition.clear();
    }
    DeriveSectionDistances();
  }
  TakeSharedMap(View, Hooks);
  return true;
}

void LoadMap(TMapViewState& View, const TMapFileHooks& Hooks) {
  std::string Folder = Hooks.MapsFolder ? *Hooks.MapsFolder : std::string();
  TFileRequest Request;
  Request.Caption = kLoadTrackMapCaption;
  Request.Filter = kMapFileFilter;
  // The dialog needs a folder that exists, so a missing maps folder gives way to the data folder.
  Request.Folder = IsFolder(Folder) ? Folder : DataFolder;
  std::string FileName = View.OpenDialogFileName;
  if (FileName == Folder) FileName = Folder + "map.csv";
  // A file that is gone is not proposed again.
  if (!IsFile(FileName)) FileName.clear();
  Request.FileName = FileName;
  // Cancelling here returns before anything has been changed.
  if (!Hooks.Prompts || !Hooks.Prompts->OpenFileDialog(Request, FileName)) return;

  // Each way out below must count this down again; otherwise LoadTrackFile would no longer open
  // the dialog for a missing file.
  ++LoadMapDepth;
  bool Failed = false;
  // Goes round again only for an archive that opens but holds no map: the dialog returns with that
  // archive proposed. An archive that cannot be opened ends the loop as a failure.
  for (;;) {
    Folder = FolderOf(FileName);
    if (Hooks.MapsFolder) *Hooks.MapsFolder = Folder;
    if (Hooks.WriteMapPath) Hooks.WriteMapPath(Folder);
    if (!EndsWithNoCase(FileName, ".zip")) break;
    bool Opened = false;
    const std::string Entry = ExtractMapArchive(FileName, Folder, Hooks, Opened);
    if (Opened && !Entry.empty()) {
      FileName = Folder + Entry;
      break;
    }
    if (!Opened) {
      Failed = true;
      break;
    }
    Request.FileName = FileName;
    Request.Folder = Folder;
    if (!Hooks.Prompts->OpenFileDialog(Request, FileName)) {
      --LoadMapDepth;
      return;
    }
  }

  if (!Failed) {
    {
      // Label positions and the custom track record belong to the map being replaced.
      Lock L(FeedBufferLock);
      TrackMapFile = FileName;
      CustomTrackRecord.clear();
      for (TSectionData& S : TrackData.SectionList) S.LabelX = S.LabelY = 0;
    }
    // Both flags stay set for the whole load and are cleared below on success and failure alike.
    PrimaryMapView.Refreshing = true;
    View.ResizePending = true;
    const std::string MapFile = FileName;
    // The second call runs only when the first returns false, so a failing file gets one more try
    // and a good one is read once.
    Failed = !LoadTrackFile(View, MapFile, Hooks) && !LoadTrackFile(View, MapFile, Hooks);
    if (!Failed) {
      std::string Loaded;
      {
        Lock L(FeedBufferLock);
        // Read back because LoadTrackFile may have changed the name, for example from a pit file
        // to its track.
        Loaded = TrackMapFile;
      }
      if (Hooks.SaveMapSettings) Hooks.SaveMapSettings(FileNamePartOf(Loaded), Folder);
      if (!View.Primary) {
        PrimaryMapView.OpenDialogFileName = MapFile;
        // For a window other than the primary the call above only fitted the old points. The file
        // itself is read here, through the primary view, and this window must then be fitted once
        // more.
        Failed = !LoadTrackFile(PrimaryMapView, MapFile, Hooks) && !LoadTrackFile(PrimaryMapView, MapFile, Hooks);
        // This window draws the map just read, not the one before it.
        if (!Failed) LoadTrackFile(View, MapFile, Hooks);
      }
    }
    View.RedrawTrack = true;
  }
  PrimaryMapView.Refreshing = false;
  View.ResizePending = false;
  --LoadMapDepth;
  if (Failed) {
    Show(Hooks, kCouldNotFindMapFile + FileName);
    // Forgets the failed name so that the next dialog does not start from it.
    View.OpenDialogFileName.clear();
  }
}
