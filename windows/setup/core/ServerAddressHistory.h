#pragma once
// The feed server addresses used before, newest first, as the setup
// dialog's address box lists them, and their file: one address a line,
// CR LF after each, in Windows-1252, no byte-order mark. Items are kept as
// UTF-8 while the program runs.

#include <string>
#include <vector>

class TServerAddressHistory {
 public:
  std::vector<std::string> Items;

  // The file's lines become the items; a missing file leaves the list empty.
  void Load(const std::string& FileName);
  // Writes every item (to a temporary name renamed over the file); false
  // with Error set when the file cannot be written.
  bool Save(const std::string& FileName, std::string& Error) const;
  // The address recorded: found without regard to case at the first place
  // nothing changes; anywhere else (or not found) it is inserted first, and
  // after a find every later item equal to it exactly, or empty, goes.
  void Record(const std::string& Address);
  // Ctrl+Del: the item equal to the text without regard to case goes; false
  // when there is none.
  bool Remove(const std::string& Address);
};
