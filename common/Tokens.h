#pragma once
// Cutting delimited fields off the front of a line, as the record feed, the
// entry lists and the settings texts are read.
//
// A field that starts with a double quote ends at the quote followed by the
// delimiter, and is returned without its quotes; doubled quotes are not
// collapsed. An empty delimiter is never found (a quoted field still ends at
// its closing quote). Text after the last delimiter is the last field.

#include <string>
#include <string_view>

// Cuts the first field off `line` by position: returns it as a view into the
// text `line` viewed and leaves `line` viewing what follows its delimiter
// (empty when there is none). Nothing is copied, so cutting every field of a
// record costs the record's length once.
std::string_view CutField(std::string_view& line, std::string_view delimiter);

// CutField, with the field copied.
std::string NextToken(std::string_view& line, std::string_view delimiter);

// The same cut on a string: returns the text before the first `delimiter`
// and leaves the text after it in `line`. Each call moves the rest of the
// line, so long lines are cut through a view instead.
std::string NextToken(std::string& line, std::string_view delimiter);
