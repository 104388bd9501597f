/*
 * Keeps a list of addresses in memory and converts it to and from a text file. Load replaces the
 * items, Record and Remove change them in memory only, and Save has to be called for a change to
 * reach the file.
 */
#include "windows/setup/core/ServerAddressHistory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/Cp1252.h"
#include "common/StringHelpers.h"

void TServerAddressHistory::Load(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  // A file that cannot be opened leaves the present items untouched, so a caller wanting an empty
  // list clears it first.
  if (!In) return;
  std::stringstream Buffer;
  Buffer << In.rdbuf();
  const std::string Text = Buffer.str();
  Items.clear();
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Items.push_back(Cp1252ToUtf8(Line));
    // Skips the line feed. A break at the end of the file adds no item, but an empty line in
    // between becomes an empty one.
    Start = End + 1;
  }
}

bool TServerAddressHistory::Save(const std::string& FileName, std::string& Error) const {
  // Writing under another name keeps the old file whole until the rename replaces it.
  const std::string Temp = FileName + ".tmp";
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    for (const std::string& I : Items) Out << Utf8ToCp1252(I) << "\r\n";
    if (!Out) {
      Error = "Cannot create file \"" + FileName + "\".";
      return false;
    }
  }
  std::error_code Ec;
  std::filesystem::rename(Temp, FileName, Ec);
  if (Ec) {
    std::filesystem::remove(Temp, Ec);
    Error = "Cannot create file \"" + FileName + "\".";
    return false;
  }
  return true;
}

void TServerAddressHistory::Record(const std::string& Address) {
  constexpr size_t None = static_cast<size_t>(-1);
  size_t Found = None;
  for (size_t I = 0; I < Items.size(); ++I)
    if (SameText(Items[I], Address)) {
      Found = I;
      break;
    }
  // Already first: the stored spelling stays, even if the case differs.
  if (Found == 0) return;
  Items.insert(Items.begin(), Address);
  if (Found == None) return;
  // Found further down: its copies of the same spelling and empty lines go.
  std::vector<std::string> Kept{Items.front()};
  for (size_t I = 1; I < Items.size(); ++I)
    if (Items[I] != Address && !Items[I].empty()) Kept.push_back(Items[I]);
  Items = std::move(Kept);
}

bool TServerAddressHistory::Remove(const std::string& Address) {
  // Only the first match goes; later spellings stay.
  for (size_t I = 0; I < Items.size(); ++I)
    if (SameText(Items[I], Address)) {
      Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(I));
      return true;
    }
  return false;
}
