// Facts about the computer, the user, files and the program: names,
// addresses, file dates, version information compiled into the program,
// known folders and the command line.
//
// API note
// - ComputerName(), UserName(), LocalIpAddresses() (IPv4 of this computer's
//   interfaces, loopback left out, no name lookups on the network).
// - FileDate(path): last write as a local TDateTime to 2 seconds; now for a
//   missing file or a folder.
// - FileVersionText(path): "major.minor.release.build" of a Korvane program
//   file (its compiled-in version mark); "" for any other file.
// - ProgramVersionText(), GetVersionInfoList(list): the running program's.
// - KnownFolderPath(folder): QStandardPaths locations; "" when there is none.
// - HasCmdLineText(text): any argument but the program path holds the text,
//   without regard to case (arguments of QCoreApplication, or the ones set
//   with SetCommandLine for tests and tools).
#pragma once

#include <string>
#include <vector>

std::string ComputerName();
std::string UserName();
std::vector<std::string> LocalIpAddresses();

double FileDate(const std::string& FileName);

std::string FileVersionText(const std::string& FileName);
std::string ProgramVersionText();
// The running program's version strings: "Size = " and the size of the
// version block, then "Label = value" of the eleven names that have a value.
bool GetVersionInfoList(std::vector<std::string>& List);

enum class TKnownFolder { Desktop, Documents, Downloads, Pictures, AppData, LocalAppData, InternetCache, Temp, Config };
std::string KnownFolderPath(TKnownFolder Folder);

// Arguments, the program path first. Without SetCommandLine (or after it
// was given an empty list), those of the running QCoreApplication.
void SetCommandLine(std::vector<std::string> Arguments);
std::vector<std::string> CommandLine();
bool HasCmdLineText(const std::string& Text);

// The track map's trace texts are off.
inline bool TraceEnabled() { return false; }
