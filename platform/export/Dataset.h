// A dataset as a data grid, its printout and its exports see it: fields with
// a kind and a display label, and a cursor over the records. Adapters cover
// the platform/db table and query.
//
// API note
// - IGridDataset: FieldCount / FieldName / DisplayLabel ("" = the field
//   name) / Kind; First, Next, Eof, RecNo (1-based), SetRecNo,
//   RecordCount; Value of a field of the current record, Text its text.
// - TDbTableDataset and TDbQueryDataset wrap an open DbTable / DbQuery; their
//   labels can be set per field (SetDisplayLabel).
// - DatasetCsvText / ExportDatasetCsv: the dataset's CSV file (every field
//   followed by ",", "TOD" as a time of day).
// - DatasetClipboardText: the clipboard copy of a data grid.
#pragma once

#include "platform/db/DbValue.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class DbTable;
class DbQuery;

enum class TFieldKind { Text, Integer, Float, DateTime, Other };

class IGridDataset {
 public:
  virtual ~IGridDataset() = default;
  virtual bool Active() const = 0;
  virtual int FieldCount() const = 0;
  virtual std::string FieldName(int Field) const = 0;
  // The label shown over the field's column; "" means the field name.
  virtual std::string DisplayLabel(int Field) const = 0;
  virtual TFieldKind Kind(int Field) const = 0;

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  virtual int RecordCount() = 0;
  virtual int RecNo() = 0;  // 1-based; 0 without a current record
  virtual void SetRecNo(int RecNo) = 0;
  virtual DbValue Value(int Field) = 0;
  // The field's text: a whole number in decimal, a real number in its
  // shortest exact form, a date-time as "mm/dd/yyyy hh:nn:ss", null as "".
  virtual std::string Text(int Field);

  // Writing, for the datasets that can (a table): the current record's
  // field takes the typed text (a whole number, a real number with "." or
  // a text; empty is null) and is posted; the current record is deleted.
  // False when the dataset cannot, or the text is no value of the field's
  // kind (nothing is written then); a failing write throws.
  virtual bool SetText(int Field, const std::string& Text);
  virtual bool DeleteRecord();

  // The values of every field of record RecNo; the current record stays
  // where it was.
  std::vector<DbValue> RowValues(int RecNo);
  // The label, or the field name when the label is empty.
  std::string Title(int Field) const;
  int FindField(const std::string& Name) const;  // -1 when absent (any case)
};

// Labels kept by the adapters.
class TDatasetLabels : public IGridDataset {
 public:
  void SetDisplayLabel(const std::string& FieldName, std::string Label);
  std::string DisplayLabel(int Field) const override;

 private:
  std::map<std::string, std::string> FLabels;  // upper-cased field name -> label
};

class TDbTableDataset : public TDatasetLabels {
 public:
  explicit TDbTableDataset(DbTable& Table) : FTable(Table) {}
  bool Active() const override;
  int FieldCount() const override;
  std::string FieldName(int Field) const override;
  TFieldKind Kind(int Field) const override;
  void First() override;
  void Next() override;
  bool Eof() override;
  int RecordCount() override;
  int RecNo() override;
  void SetRecNo(int RecNo) override;
  DbValue Value(int Field) override;
  bool SetText(int Field, const std::string& Text) override;
  bool DeleteRecord() override;

 private:
  DbTable& FTable;
};

// A query's fields take their kind from the first row's values (Text when
// the query has no rows or the value is null).
class TDbQueryDataset : public TDatasetLabels {
 public:
  explicit TDbQueryDataset(DbQuery& Query) : FQuery(Query) {}
  bool Active() const override;
  int FieldCount() const override;
  std::string FieldName(int Field) const override;
  TFieldKind Kind(int Field) const override;
  void First() override;
  void Next() override;
  bool Eof() override;
  int RecordCount() override;
  int RecNo() override;
  void SetRecNo(int RecNo) override;
  DbValue Value(int Field) override;

 private:
  DbQuery& FQuery;
  mutable std::vector<TFieldKind> FKinds;
};

// A copy of another dataset's fields (names, labels, kinds) and of every
// record's values and texts, taken at once: what the exports read when the
// source is a table another thread writes (take the copy under that lock,
// read it after). It is read-only.
class TDatasetCopy : public IGridDataset {
 public:
  // Copies Source from its first record; Source's position is kept.
  explicit TDatasetCopy(IGridDataset& Source);
  bool Active() const override { return FActive; }
  int FieldCount() const override { return static_cast<int>(FFields.size()); }
  std::string FieldName(int Field) const override { return FFields.at(static_cast<size_t>(Field)).Name; }
  std::string DisplayLabel(int Field) const override { return FFields.at(static_cast<size_t>(Field)).Label; }
  TFieldKind Kind(int Field) const override { return FFields.at(static_cast<size_t>(Field)).Kind; }
  void First() override { FRec = 1; }
  void Next() override;
  bool Eof() override { return FRec > RecordCount(); }
  int RecordCount() override { return static_cast<int>(FRows.size()); }
  int RecNo() override { return FRows.empty() ? 0 : std::min(FRec, RecordCount()); }
  void SetRecNo(int RecNo) override;
  DbValue Value(int Field) override;
  std::string Text(int Field) override;

 private:
  struct TField {
    std::string Name, Label;
    TFieldKind Kind = TFieldKind::Other;
  };
  struct TRow {
    std::vector<DbValue> Values;
    std::vector<std::string> Texts;
  };
  const TRow* Current() const;
  bool FActive = false;
  std::vector<TField> FFields;
  std::vector<TRow> FRows;
  int FRec = 1;
};

// The CSV text of a dataset, from its first record: a line of every field's
// name followed by ",", then per record a line of every field's text
// followed by ","; lines end with CR LF. A field named exactly "TOD"
// (seconds since midnight) is written as "hh:nn:ss.zzz". CsvSafeField
// applies. The dataset is left after its last record.
std::string DatasetCsvText(IGridDataset& Dataset);
// Writes it with the CSV file rules of WriteCsvFile; nothing happens without
// a dataset (true). False with Error set when the file cannot be written.
bool ExportDatasetCsv(IGridDataset* Dataset, const std::string& FileName, std::string* Error = nullptr);

// The clipboard text of a data grid: the labels of the fields whose column
// width (Widths[field], missing = shown) is above 0, each followed by a tab,
// then a line per record in the same way (date-times "mm/dd/yyyy h:nn:ss.zzz";
// whole numbers in decimal; real numbers through FormatSeconds when Times is
// on and the label starts with neither "T" nor "P" and does not hold
// "SPEED", or when the label holds "Elapsed" or "TOD"; an empty field
// labelled "P" gets the row number). Lines are separated by CR LF. The
// dataset's position is kept.
std::string DatasetClipboardText(IGridDataset& Dataset, const std::vector<int>& Widths, bool Times, int Decimals);
