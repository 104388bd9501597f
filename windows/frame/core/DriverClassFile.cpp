/*
 * Keeps driver classifications and rating checks in one settings file held in memory, shared
 * through DriverClassFile. One of the open functions has to run before that pointer is used;
 * CloseDriverClassFile writes the store back and clears it.
 */
#include "windows/frame/core/DriverClassFile.h"

#include "platform/ui/core/MenuItems.h"

std::unique_ptr<TDriverClassFile> DriverClassFile;

TDriverClassFile::TDriverClassFile(std::string FileName) : FIni(std::move(FileName)) {}

std::string TDriverClassFile::Classification(const std::string& Driver) const {
  return FIni.ReadString(kDriverClassSection, Driver, "");
}

bool TDriverClassFile::SetClassification(const std::string& Driver, const std::string& Classification,
                                         std::string* Error) {
  FIni.WriteString(kDriverClassSection, Driver, Classification);
  return FIni.UpdateFile(Error);
}

bool TDriverClassFile::RatingChecked(const std::string& Section, const std::string& ItemName) const {
  return FIni.ReadBool(Section, ItemName, true);
}

void TDriverClassFile::SetRatingChecked(const std::string& Section, const std::string& ItemName, bool Checked) {
  FIni.WriteBool(Section, ItemName, Checked);
}

std::string RatingItemName(const std::string& Rating) { return ClassItemName(Rating); }

void OpenDriverClassFile(const std::string& DataFolder) {
  DriverClassFile = std::make_unique<TDriverClassFile>(DataFolder + "Drivers.txt");
}

void OpenDriverClassFileForReport(const std::string& DataFolder) {
  // An open store is kept, together with the checks it has not written to its file yet.
  if (!DriverClassFile) DriverClassFile = std::make_unique<TDriverClassFile>(DataFolder + "DriverClass.txt");
}

bool CloseDriverClassFile(std::string* Error) {
  if (!DriverClassFile) return true;
  // Written before the reset, which frees the values. The store goes even when the write fails, so
  // the result and Error are all the caller has left.
  const bool Ok = DriverClassFile->UpdateFile(Error);
  DriverClassFile.reset();
  return Ok;
}
