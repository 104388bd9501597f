#pragma once
// The filter expressions a user types over a table's fields, read into a
// condition tree (DbFilterNode) whose values are bound when the table runs
// it: the text itself never reaches SQL.
//
//   std::string Error;
//   auto Tree = DbParseFilter("TimeLost > 20 AND Flag = 'G'", Table.FieldNames(), &Error);
//   if (Tree) { Table.SetFilterTree(std::move(Tree)); Table.SetFiltered(true); }
//
// The language: field names (letters, digits, "_", "+" and "-", starting
// with a letter; or in double quotes or square brackets), numbers (a point
// for decimals, an optional sign), texts in single quotes ('' for a quote),
// the comparisons =, <>, <, <=, >, >=, the words AND, OR and NOT (any case)
// and parentheses. NOT binds tighter than AND, AND tighter than OR. Each
// comparison sets a field against a value, either way round.

#include <optional>
#include <string>
#include <vector>

#include "platform/db/DbTable.h"

// The tree of the text, or nothing with the reason in Error ("unknown field
// Foo", "')' expected at position 12"...). A name matches a field without
// regard to case and takes the field's own spelling. An empty text (only
// blanks) is an error too: "empty filter".
std::optional<DbFilterNode> DbParseFilter(const std::string& text, const std::vector<std::string>& fields,
                                          std::string* error = nullptr);
