/*
 * Puts tables, queries and in-memory copies behind one row-and-field interface, and turns any of
 * them into CSV or clipboard text. Rows are numbered from 1, and a record number of 0 or less
 * means there is no row to go back to. Reading is done through the dataset's single cursor, so
 * code that walks the rows moves the caller's position; several routines note RecNo first and set
 * it again afterwards. Values come out raw through Value or formatted through Text, with Kind
 * choosing the format.
 */
#include "platform/export/Dataset.h"

#include <algorithm>
#include <cmath>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "platform/export/GridText.h"

// A date-time is held as a count of days with the time as the fraction, which is why it is read as
// a float before formatting.
std::string IGridDataset::Text(int Field) {
  const DbValue V = Value(Field);
  if (V.IsNull()) return {};
  if (Kind(Field) == TFieldKind::DateTime) return FormatDateTime("mm/dd/yyyy hh:nn:ss", V.AsFloat());
  return V.AsString();
}

std::vector<DbValue> IGridDataset::RowValues(int RecNo) {
  // The parameter hides the method of the same name, hence the explicit this. The cursor is moved
  // to the wanted row and then put back, unless there was no current row.
  const int Keep = this->RecNo();
  SetRecNo(RecNo);
  std::vector<DbValue> Values;
  Values.reserve(static_cast<size_t>(std::max(FieldCount(), 0)));
  for (int F = 0; F < FieldCount(); ++F) Values.push_back(Value(F));
  if (Keep > 0) SetRecNo(Keep);
  return Values;
}

std::string IGridDataset::Title(int Field) const {
  std::string L = DisplayLabel(Field);
  return L.empty() ? FieldName(Field) : L;
}

int IGridDataset::FindField(const std::string& Name) const {
  for (int F = 0; F < FieldCount(); ++F)
    if (SameText(FieldName(F), Name)) return F;
  return -1;
}

void TDatasetLabels::SetDisplayLabel(const std::string& FieldName, std::string Label) {
  // Keys are upper-cased here and in the lookup, so a label is found whatever the case of the
  // field name. Labels hang on names, not positions, so they can be set before the field exists.
  FLabels[UpperCase(FieldName)] = std::move(Label);
}

std::string TDatasetLabels::DisplayLabel(int Field) const {
  const auto It = FLabels.find(UpperCase(FieldName(Field)));
  return It == FLabels.end() ? std::string() : It->second;
}

// Datasets refuse edits and deletions unless they override these two.
bool IGridDataset::SetText(int, const std::string&) { return false; }
bool IGridDataset::DeleteRecord() { return false; }

// The table adapter.
bool TDbTableDataset::Active() const { return FTable.Active(); }
// A closed table reports no fields and no records, so loops over it simply do nothing.
int TDbTableDataset::FieldCount() const { return FTable.Active() ? FTable.FieldCount() : 0; }
std::string TDbTableDataset::FieldName(int Field) const { return FTable.FieldNames().at(Field); }
TFieldKind TDbTableDataset::Kind(int Field) const {
  switch (const_cast<DbTable&>(FTable).Field(Field).Type()) {
    case DbFieldType::Text:
      return TFieldKind::Text;
    case DbFieldType::AutoInc:
    case DbFieldType::Int32:
    case DbFieldType::Int64:
      return TFieldKind::Integer;
    case DbFieldType::Float:
      return TFieldKind::Float;
    case DbFieldType::DateTime:
      return TFieldKind::DateTime;
    default:
      return TFieldKind::Other;
  }
}
void TDbTableDataset::First() { FTable.First(); }
void TDbTableDataset::Next() { FTable.Next(); }
bool TDbTableDataset::Eof() { return FTable.Eof(); }
int TDbTableDataset::RecordCount() { return FTable.Active() ? FTable.RecordCount() : 0; }
int TDbTableDataset::RecNo() { return FTable.RecNo(); }
void TDbTableDataset::SetRecNo(int RecNo) {
  if (RecNo > 0) FTable.SetRecNo(RecNo);
}
DbValue TDbTableDataset::Value(int Field) { return FTable.Field(Field).Value(); }

// Returns false, with the row untouched, for text that does not fit the field. In a number field "
// 42 " stores 42, blank text stores null and "4x" is refused; a text field keeps the text exactly
// as given, blanks included.
bool TDbTableDataset::SetText(int Field, const std::string& Text) {
  if (!FTable.Active() || Field < 0 || Field >= FTable.FieldCount() || FTable.RecNo() <= 0) return false;
  DbValue V;
  const std::string T = Trim(Text);
  switch (FTable.Field(Field).Type()) {
    case DbFieldType::Text:
      V = DbValue(Text);
      break;
    case DbFieldType::Int32:
    case DbFieldType::Int64: {
      int64_t I = 0;
      if (!T.empty() && !TryStrToInt64(T, I)) return false;
      if (!T.empty()) V = DbValue(I);
      break;
    }
    case DbFieldType::Float: {
      double D = 0;
      if (!T.empty() && !TryStrToFloat(T, D)) return false;
      if (!T.empty()) V = DbValue(D);
      break;
    }
    default:
      // The row's key and its time of day are not typed in.
      return false;
  }
  // Editing starts only after the text has been converted, so refused input never leaves the row
  // in edit mode. A failed Post is cancelled for the same reason before the error goes on to the
  // caller.
  FTable.Edit();
  try {
    FTable.Field(Field).SetValue(std::move(V));
    FTable.Post();
  } catch (...) {
    FTable.Cancel();
    throw;
  }
  return true;
}

bool TDbTableDataset::DeleteRecord() {
  if (!FTable.Active() || FTable.RecNo() <= 0) return false;
  FTable.Delete();
  return true;
}

// The copy.
TDatasetCopy::TDatasetCopy(IGridDataset& Source) : FActive(Source.Active()) {
  if (!FActive) return;
  const int Fields = Source.FieldCount();
  for (int F = 0; F < Fields; ++F) FFields.push_back({Source.FieldName(F), Source.DisplayLabel(F), Source.Kind(F)});
  const int Keep = Source.RecNo();
  FRows.reserve(static_cast<size_t>(std::max(Source.RecordCount(), 0)));
  // Value and formatted text are both stored, so the copy shows what the source showed without
  // needing it again. The loop ends on Eof; the record count only sizes the memory.
  for (Source.First(); !Source.Eof(); Source.Next()) {
    TRow& R = FRows.emplace_back();
    for (int F = 0; F < Fields; ++F) {
      R.Values.push_back(Source.Value(F));
      R.Texts.push_back(Source.Text(F));
    }
  }
  if (Keep > 0) Source.SetRecNo(Keep);
}

void TDatasetCopy::Next() {
  // The cursor may go one place past the last row, where Current gives null, and no further.
  if (FRec <= RecordCount()) ++FRec;
}

void TDatasetCopy::SetRecNo(int RecNo) {
  if (RecNo >= 1 && RecNo <= RecordCount()) FRec = RecNo;
}

const TDatasetCopy::TRow* TDatasetCopy::Current() const {
  return FRec >= 1 && FRec <= static_cast<int>(FRows.size()) ? &FRows[static_cast<size_t>(FRec - 1)] : nullptr;
}

DbValue TDatasetCopy::Value(int Field) {
  const TRow* R = Current();
  return R && Field >= 0 && Field < FieldCount() ? R->Values[static_cast<size_t>(Field)] : DbValue();
}

std::string TDatasetCopy::Text(int Field) {
  const TRow* R = Current();
  return R && Field >= 0 && Field < FieldCount() ? R->Texts[static_cast<size_t>(Field)] : std::string();
}

// The query adapter.
bool TDbQueryDataset::Active() const { return FQuery.Active(); }
int TDbQueryDataset::FieldCount() const { return FQuery.Active() ? FQuery.FieldCount() : 0; }
std::string TDbQueryDataset::FieldName(int Field) const { return FQuery.FieldNames().at(Field); }
// A query's kinds are taken from the values in its first row, so a null there makes the column
// Text, and a date held as a number is Float, never DateTime. The result is cached because finding
// it moves the cursor to the first row and then steps it forward again.
TFieldKind TDbQueryDataset::Kind(int Field) const {
  if (FKinds.size() != static_cast<size_t>(FieldCount())) {
    FKinds.assign(FieldCount(), TFieldKind::Text);
    DbQuery& Q = const_cast<DbQuery&>(FQuery);
    if (!Q.IsEmpty()) {
      const int Keep = Q.RecNo();
      Q.First();
      for (int F = 0; F < FieldCount(); ++F) {
        switch (Q.Field(F).Type()) {
          case DbValueType::Integer:
            FKinds[F] = TFieldKind::Integer;
            break;
          case DbValueType::Float:
            FKinds[F] = TFieldKind::Float;
            break;
          default:
            FKinds[F] = TFieldKind::Text;
            break;
        }
      }
      while (Q.RecNo() < Keep && !Q.Eof()) Q.Next();
    }
  }
  return FKinds[Field];
}
void TDbQueryDataset::First() { FQuery.First(); }
void TDbQueryDataset::Next() { FQuery.Next(); }
bool TDbQueryDataset::Eof() { return FQuery.Eof(); }
int TDbQueryDataset::RecordCount() { return FQuery.Active() ? FQuery.RecordCount() : 0; }
int TDbQueryDataset::RecNo() { return FQuery.RecNo(); }
void TDbQueryDataset::SetRecNo(int RecNo) {
  // Going forward steps from the current row; going back restarts at the first. From row 5, row 8
  // takes three steps, while row 3 takes a restart and two. The Eof test ends the loop for a
  // number beyond the last row.
  if (RecNo < 1) return;
  // Past the last row the query still names that row: a move to it starts
  // again from the first, so that the row asked for is current, not Eof.
  if (RecNo < FQuery.RecNo() || FQuery.Eof()) FQuery.First();
  while (FQuery.RecNo() < RecNo && !FQuery.Eof()) FQuery.Next();
}
DbValue TDbQueryDataset::Value(int Field) { return FQuery.Field(Field); }

namespace {
// "TOD" as its time of day: a date-time field's own, a number's as seconds
// since midnight.
std::string TimeOfDayText(IGridDataset& D, int Field) {
  const DbValue V = D.Value(Field);
  if (D.Kind(Field) == TFieldKind::DateTime) {
    if (V.IsNull()) return std::string();
    const double Days = V.AsFloat();
    // Dropping the whole days leaves the time: 45000.75 becomes 0.75, shown as 18:00:00.000.
    return FormatDateTime("hh:nn:ss.zzz", Days - std::floor(Days));
  }
  double Seconds = 0;
  if (V.IfInteger() || V.IfFloat()) {
    Seconds = V.AsFloat();
  } else if (!TryStrToFloat(V.AsString(), Seconds)) {
    return D.Text(Field);
  }
  // Seconds become a fraction of a day: 34200 / 86400 is 0.3958, shown as 09:30:00.000. Text that
  // is not a number was already returned as it stands.
  return FormatDateTime("hh:nn:ss.zzz", Seconds / 86400.0);
}
}  // namespace

std::string DatasetCsvText(IGridDataset& D) {
  std::string Out;
  const int Fields = D.FieldCount();
  // The header uses field names, not display labels. Each line, header included, ends with a comma
  // before its line break.
  for (int F = 0; F < Fields; ++F) Out += CsvSafeField(D.FieldName(F)) + ",";
  Out += "\r\n";
  for (D.First(); !D.Eof(); D.Next()) {
    for (int F = 0; F < Fields; ++F) {
      const std::string Text = D.FieldName(F) == "TOD" ? TimeOfDayText(D, F) : D.Text(F);
      Out += CsvSafeField(Text) + ",";
    }
    Out += "\r\n";
  }
  return Out;
}

bool ExportDatasetCsv(IGridDataset* Dataset, const std::string& FileName, std::string* Error) {
  // No dataset counts as success, and no file is written.
  if (!Dataset) return true;
  return WriteCsvFile(FileName, DatasetCsvText(*Dataset), Error);
}

std::string DatasetClipboardText(IGridDataset& D, const std::vector<int>& Widths, bool Times, int Decimals) {
  const int Fields = D.FieldCount();
  // A column is hidden by a width of 0 or less; columns beyond the end of the list are shown. With
  // widths {80, 0} and three fields, the first and third appear.
  auto Shown = [&](int F) { return F >= static_cast<int>(Widths.size()) || Widths[F] > 0; };
  const int Keep = D.RecNo();
  std::string Out;
  for (int F = 0; F < Fields; ++F)
    if (Shown(F)) Out += D.Title(F) + "\t";
  const int Count = D.RecordCount();
  D.First();
  for (int Row = 1; Row <= Count && !D.Eof(); ++Row, D.Next()) {
    // The break comes before each row, so the text does not end with an empty line.
    Out += "\r\n";
    for (int F = 0; F < Fields; ++F) {
      if (!Shown(F)) continue;
      const std::string Label = D.Title(F);
      const DbValue V = D.Value(F);
      std::string Text;
      switch (D.Kind(F)) {
        case TFieldKind::DateTime:
          Text = V.IsNull() ? std::string() : FormatDateTime("mm/dd/yyyy h:nn:ss.zzz", V.AsFloat());
          break;
        case TFieldKind::Integer:
          Text = V.IsNull() ? std::string() : std::to_string(V.AsInt64());
          break;
        case TFieldKind::Float: {
          // With Times set, a real number is shown as a time unless its label starts with T or P
          // or contains "speed" in any case. Labels containing "Elapsed" or "TOD" are times
          // regardless, so "TOD" passes despite its T, while "Top Speed" stays a plain number.
          const bool AsTime = (Times && (Label.empty() || (Label[0] != 'T' && Label[0] != 'P')) &&
                               UpperCase(Label).find("SPEED") == std::string::npos) ||
                              Label.find("Elapsed") != std::string::npos || Label.find("TOD") != std::string::npos;
          Text = AsTime && !V.IsNull() ? FormatSeconds(V.AsFloat(), true, Decimals) : D.Text(F);
          break;
        }
        default:
          Text = D.Text(F);
          break;
      }
      // An empty "P" column is filled with the row's number in the current order, counted from 1.
      if (Label == "P" && Text.empty()) Text = std::to_string(Row);
      Out += Text + "\t";
    }
  }
  if (Keep > 0) D.SetRecNo(Keep);
  return Out;
}
