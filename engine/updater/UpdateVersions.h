#pragma once
// Version texts of the updater: their order and the parts of a file name
// the updater derives from the program's name.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// "2.10.0.7" -> {2, 10, 0, 7}: four parts cut at ".", each trimmed and read
// as a decimal integer; a missing part counts as 0 and text after the fourth
// part is ignored. False when a part is present but is no integer ("N/A",
// letters, an empty part between two ".").
bool VersionParts(std::string_view Text, std::array<int64_t, 4>& Parts);

// Offered is newer than Current (major, minor, release, build compared in
// that order). False when either is not a version.
bool IsNewerVersion(std::string_view Offered, std::string_view Current);

// The extension of a file name: from its last "." after its last "/", or ""
// ("prog" has none, "a.b/prog" neither).
std::string FileExtension(std::string_view Name);
// Name with its extension replaced by Ext (".tmp"); appended when it has none.
std::string ChangeExtension(std::string_view Name, std::string_view Ext);
// The backup of the program at Path for Version: "dir/prog" at 3.1.0.7 is
// "dir/prog_V3.1.0.7", "dir/prog.bin" is "dir/prog_V3.1.0.7.bin".
std::string BackupName(std::string_view Path, std::string_view Version);

// "mm/dd/yyyy" (one or two digits for month and day, four for the year)
// as a date; false for anything else, "N/A" included.
bool ParseUpdateDate(std::string_view Text, double& Date);
