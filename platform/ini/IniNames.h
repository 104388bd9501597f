#pragma once
// Names from outside (feed section and line names, the user's texts) that
// become section or key names of a settings file.
//
// A name holding "[", "]", "=" or a control character, beginning with a
// comment mark or blanks, or ending in blanks would break the file or, once
// read back, name another section or key than the one written. A file may
// also keep sections of its own that an outside name must not overwrite.
// The check says why a name cannot be written; writers skip such a name and
// log the reason.

#include <string>
#include <string_view>
#include <vector>

// Sections a file keeps for itself, matched without regard to case: whole
// names, and prefixes that are reserved when followed by decimal digits only
// ("CustomLabel_" reserves "CustomLabel_0", "CustomLabel_12" ...).
struct TIniReservedNames {
  std::vector<std::string_view> Sections;
  std::vector<std::string_view> NumberedPrefixes;
};

// Whether two section or key names are the same name: ASCII letters match
// without regard to case, as the settings files compare them.
bool IniNamesEqual(std::string_view a, std::string_view b);

// Why Name cannot be a section or key name of a settings file; empty when it
// can.
std::string IniNameProblem(std::string_view Name);
// The same, and the name is none of the file's own sections.
std::string IniNameProblem(std::string_view Name, const TIniReservedNames& Reserved);

// The own sections of a track definition file: "Track", "GPS", "Sections",
// "Alias", "CustomSections", "Timelines", "CustomLabels" and "CustomLabel_" + n.
const TIniReservedNames& TrackDefinitionSections();
// IniNameProblem against the track definition file's own sections: the check
// of every section or line name its writers (the track map, the track editor,
// the session info) use as a section or key name.
std::string TrackDefinitionNameProblem(std::string_view Name);

// The one reversible escape every key of a settings file passes (IniFile
// applies it on each read and write, and undoes it in the keys it lists), so
// that a name from outside stays one key on one line: "=", "%" before two
// hex digits, control characters (line breaks), a leading "[", ";" or "#"
// and blanks at either end are written as "%" and two hex digits. A plain
// name passes unchanged.
std::string IniEscapeKey(std::string_view Name);
// The name a key written by IniEscapeKey stands for: every "%" followed by
// two hex digits is that byte.
std::string IniUnescapeKey(std::string_view Key);

// The name as a log line can show it: control characters (below 32, and
// 127) as "\xNN".
std::string IniNameForLog(std::string_view Name);
