// Entry lists: the writer of the "|" text and ini files that the model's
// ImportEntryList reads (the whole field and one pair per class), and their
// download from the entry-list server over verified HTTPS.
//
// A download runs on the net worker (DownloadEntryLists blocks); what it did
// comes back as announcements and messages for the main thread, which then
// imports the lists (ImportEntryLists). Files are named from the request, not
// from the server's answer, land in the data folder, where the import reads
// them, and never replace one of the program's own files.
#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "platform/net/NetTransfer.h"

class IUserPrompts;
struct TCompetitorInfo;

// The entry list text line of one car: number | class | driver and
// residence | team | make | sponsor | number of drivers | then display name,
// home town, nationality and grade of each driver.
std::string EntryListLine(const TCompetitorInfo& C);

// Writes the entry list of the live session to Path (text) and Path with
// ".ini" (ini, written into), and a text and an ini file per class in the
// same folder (SafeFileName of the class name + ".txt" / ".ini"; a class
// file that would replace one of the program's own files is not written).
// An existing text file and class ini are moved aside first to "_" +
// "yyyy-mm-dd_hhmmss" + ".bak" unless that backup exists already (a second
// save in the same second keeps the first backup). Cars without a number
// are left out. Takes FeedBufferLock while it reads the model. Throws
// EFileStreamError when a text file cannot be written.
void WriteEntryList(const std::string& Path, TDateTime At);

// "Save Entry List": with Prompts the save dialog in DataFolder (a cancel
// writes nothing, result ""); without (the supplier feed's new entry list)
// DataFolder + "EntryList.txt". The result is the path written.
std::string SaveEntryList(IUserPrompts* Prompts);

// Whether a file name (without folder) is one of the program's own files
// in the data folder: the main settings file, "logging.config", the colour,
// class, fuel, practice and points files. Case does not matter.
bool IsProgramFile(const std::string& Name);

// The local name of a class's entry list file: the name the import looks
// for (the class name before any "/", made a plain file name) + Extension.
std::string EntryListFileName(const std::string& ClassName, const std::string& Extension);

struct TDownloadResult {
  std::string Path;                        // the file received; "" when nothing was
  std::vector<std::string> Announcements;  // in the order they happened
  std::vector<std::string> Messages;       // failures to show in a message box
};

// Downloads Url into Folder + LocalName through a temporary file: only a 2xx
// answer over a verified connection counts; otherwise the temporary file is
// removed, the current copy stays, Url + " not found." is announced and the
// path is empty. A received file moves the current copy to ".bak" first.
TDownloadResult DownloadFile(const std::string& Url, const std::string& Folder, const std::string& LocalName,
                             const TNetOptions& Options);

// The files "Get Entry List" asks for, in order: "EntryList.txt",
// "EntryList.ini", then each class's ".txt" and ".ini". Remote names are the
// class names percent-encoded below Base + "/Logfiles/ORVA/Archive/".
struct TEntryListFile {
  std::string Url;
  std::string LocalName;
};
std::vector<TEntryListFile> EntryListFiles(const std::string& Base, const std::vector<std::string>& ClassNames);

// The class names of ClassList, in list order. Takes FeedBufferLock.
std::vector<std::string> LiveClassNames();

// Runs every download of EntryListFiles into Folder, one after another, and
// gathers what they did. A file named like one of the program's own is not
// asked for (announced as refused). Blocks: runs on the net worker.
TDownloadResult DownloadEntryLists(const std::string& Base, const std::vector<std::string>& ClassNames,
                                   const std::string& Folder, const TNetOptions& Options);

// Reads every live car's entry from its class's list. Takes FeedBufferLock.
void ImportEntryLists();
