// JSON value tree, reader and writer.
//
// The supplier feed parses the data part of every message into a tree of
// TJson values and walks it by member name and index. Texts are UTF-8
// std::string; dates and times are TDateTime values (days since 1899-12-30).
//
// Ownership: a tree returned by a parser, by Clone or by a constructor
// wrapped in TJsonPtr belongs to the caller. Arrays own their elements and
// objects their member values; a value read out of a tree stays owned by the
// tree. Operations that store a value the caller hands in (SetJson,
// AppendJson, InsertJson, SetElement, SetMember, SetMemberValue, SetAt,
// SetItem) store a deep copy and return the stored copy.
//
// null, false and true exist once each (JsonNull(), JsonFalse(),
// JsonTrue()) and are shared by every tree; releasing them does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// The one exception type of the JSON unit.
class EJsonError : public std::runtime_error {
 public:
  explicit EJsonError(const std::string& message) : std::runtime_error(message) {}
};

class TJson;
class TJsonArray;
class TJsonObject;
class TJsonString;
class TJsonNumber;

// Releases a value unless it is one of the shared literals.
struct TJsonReleaser {
  void operator()(TJson* Value) const;
};
using TJsonPtr = std::unique_ptr<TJson, TJsonReleaser>;

TJson* JsonNull();
TJson* JsonFalse();
TJson* JsonTrue();

class TJson {
 public:
  virtual ~TJson() = default;
  TJson() = default;
  TJson(const TJson&) = delete;
  TJson& operator=(const TJson&) = delete;

  // Deep copy; the shared literals return themselves.
  virtual TJsonPtr Clone() const = 0;

  // Array access; every value that is not an array raises "JSON array required".
  virtual int32_t ElementCount() const;
  virtual TJson* GetAt(int32_t Index) const;
  virtual TJson* GetNullAt(int32_t Index) const;
  virtual TJson* GetFalseAt(int32_t Index) const;
  virtual TJson* GetTrueAt(int32_t Index) const;
  virtual TJsonObject* GetObjectAt(int32_t Index) const;
  virtual TJsonString* GetStringAt(int32_t Index) const;
  virtual TJsonArray* GetArrayAt(int32_t Index) const;
  virtual TJsonNumber* GetNumberAt(int32_t Index) const;
  virtual bool GetBooleanValueAt(int32_t Index) const;
  virtual std::string GetStringValueAt(int32_t Index) const;
  virtual double GetNumberValueAt(int32_t Index) const;
  virtual TJson* SetAt(int32_t Index, const TJson* Value);

  // Object access; every value that is not an object raises "JSON object required".
  virtual bool GetHasItem(std::string_view Name) const;
  virtual TJson* GetItem(std::string_view Name) const;          // missing: "Item '...' not found"
  virtual TJson* GetOptionalItem(std::string_view Name) const;  // missing: nullptr
  virtual TJson* GetNullItem(std::string_view Name) const;
  virtual TJson* GetFalseItem(std::string_view Name) const;
  virtual TJson* GetTrueItem(std::string_view Name) const;
  virtual TJsonObject* GetObjectItem(std::string_view Name) const;
  virtual TJsonString* GetStringItem(std::string_view Name) const;
  virtual TJsonArray* GetArrayItem(std::string_view Name) const;
  virtual TJsonNumber* GetNumberItem(std::string_view Name) const;
  virtual bool GetBooleanValue(std::string_view Name, bool DefaultValue) const;
  virtual std::string GetStringValue(std::string_view Name, const std::string& DefaultValue) const;
  virtual double GetNumberValue(std::string_view Name, double DefaultValue) const;
  virtual TJson* SetItem(std::string_view Name, const TJson* Value);

  // Writing (see ToString).
  virtual void WriteCompact(std::string& Builder) const = 0;
  virtual void WriteIndented(std::string& Builder, char IndentChar, int32_t IndentSize, int32_t Level) const;

  // Typed reads of this value.
  virtual bool AsBoolean() const;            // "JSON boolean required"
  virtual double AsDateTime() const;         // "JSON date/time required"
  virtual int32_t AsDateTimeOffset() const;  // minutes; "JSON date/time required"
  virtual double AsNumber() const;           // "JSON number required"
  virtual std::string AsString() const;      // "JSON string required"

  virtual bool IsArray() const { return false; }
  virtual bool IsBoolean() const { return false; }
  virtual bool IsDateTime() const { return false; }
  virtual bool IsLiteral() const { return false; }
  virtual bool IsNull() const { return false; }
  virtual bool IsNumber() const { return false; }
  virtual bool IsObject() const { return false; }
  virtual bool IsString() const { return false; }

  // The value's JSON text: indented (with tabs or blanks, TabSize per
  // level) when PrettyPrint, else compact. The defaults are what every
  // caller of the program uses.
  std::string ToString(bool PrettyPrint = true, bool UseTabChar = false, int32_t TabSize = 2) const;
  // The same text as UTF-8 bytes, without a byte-order mark.
  std::string ToUtf8(bool PrettyPrint = true, bool UseTabChar = false, int32_t TabSize = 2) const;
  // Creates or replaces the file with the ToUtf8 bytes.
  void ToUtf8File(const std::string& FileName, bool PrettyPrint = true, bool UseTabChar = false,
                  int32_t TabSize = 2) const;

  // Property-style names over the operations above.
  TJson* At(int32_t Index) const { return GetAt(Index); }
  TJson* NullAt(int32_t Index) const { return GetNullAt(Index); }
  TJson* FalseAt(int32_t Index) const { return GetFalseAt(Index); }
  TJson* TrueAt(int32_t Index) const { return GetTrueAt(Index); }
  TJsonObject* ObjectAt(int32_t Index) const { return GetObjectAt(Index); }
  TJsonString* StringAt(int32_t Index) const { return GetStringAt(Index); }
  TJsonArray* ArrayAt(int32_t Index) const { return GetArrayAt(Index); }
  TJsonNumber* NumberAt(int32_t Index) const { return GetNumberAt(Index); }
  bool BooleanValueAt(int32_t Index) const { return GetBooleanValueAt(Index); }
  std::string StringValueAt(int32_t Index) const { return GetStringValueAt(Index); }
  double NumberValueAt(int32_t Index) const { return GetNumberValueAt(Index); }
  bool HasItem(std::string_view Name) const { return GetHasItem(Name); }
  TJson* OptionalItem(std::string_view Name) const { return GetOptionalItem(Name); }
  TJson* Items(std::string_view Name) const { return GetItem(Name); }
  TJson* NullItem(std::string_view Name) const { return GetNullItem(Name); }
  TJson* FalseItem(std::string_view Name) const { return GetFalseItem(Name); }
  TJson* TrueItem(std::string_view Name) const { return GetTrueItem(Name); }
  TJsonObject* ObjectItem(std::string_view Name) const { return GetObjectItem(Name); }
  TJsonString* StringItem(std::string_view Name) const { return GetStringItem(Name); }
  TJsonArray* ArrayItem(std::string_view Name) const { return GetArrayItem(Name); }
  TJsonNumber* NumberItem(std::string_view Name) const { return GetNumberItem(Name); }
  bool BooleanValue(std::string_view Name, bool DefaultValue = false) const {
    return GetBooleanValue(Name, DefaultValue);
  }
  std::string StringValue(std::string_view Name, const std::string& DefaultValue = std::string()) const {
    return GetStringValue(Name, DefaultValue);
  }
  double NumberValue(std::string_view Name, double DefaultValue = 0) const {
    return GetNumberValue(Name, DefaultValue);
  }
};

// Base of null, false and true. Instances are shared and never freed.
class TJsonLiteral : public TJson {
 public:
  bool IsLiteral() const override { return true; }
  TJsonPtr Clone() const override;

 protected:
  TJsonLiteral() = default;
};

class TJsonNull final : public TJsonLiteral {
 public:
  bool IsNull() const override { return true; }
  void WriteCompact(std::string& Builder) const override;

 private:
  friend TJson* JsonNull();
  TJsonNull() = default;
};

class TJsonFalse final : public TJsonLiteral {
 public:
  bool IsBoolean() const override { return true; }
  bool AsBoolean() const override { return false; }
  void WriteCompact(std::string& Builder) const override;

 private:
  friend TJson* JsonFalse();
  TJsonFalse() = default;
};

class TJsonTrue final : public TJsonLiteral {
 public:
  bool IsBoolean() const override { return true; }
  bool AsBoolean() const override { return true; }
  void WriteCompact(std::string& Builder) const override;

 private:
  friend TJson* JsonTrue();
  TJsonTrue() = default;
};

class TJsonNumber final : public TJson {
 public:
  explicit TJsonNumber(double Value) : FValue(Value) {}
  TJsonPtr Clone() const override;
  bool IsNumber() const override { return true; }
  double AsNumber() const override { return FValue; }
  void WriteCompact(std::string& Builder) const override;
  double Value() const { return FValue; }

 private:
  double FValue;
};

class TJsonString final : public TJson {
 public:
  explicit TJsonString(std::string Value) : FValue(std::move(Value)) {}
  TJsonPtr Clone() const override;
  bool IsString() const override { return true; }
  bool IsDateTime() const override;
  std::string AsString() const override { return FValue; }
  double AsDateTime() const override;
  int32_t AsDateTimeOffset() const override;
  void WriteCompact(std::string& Builder) const override;

  const std::string& Value() const { return FValue; }
  double DateTime() const { return AsDateTime(); }
  int32_t DateTimeOffset() const { return AsDateTimeOffset(); }

 private:
  std::string FValue;
};

class TJsonArray final : public TJson {
 public:
  explicit TJsonArray(int32_t ElementCount = 0);
  TJsonPtr Clone() const override;
  bool IsArray() const override { return true; }

  int32_t ElementCount() const override { return static_cast<int32_t>(FElements.size()); }
  // Below 0 raises "Value can't be negative"; shrinking releases the
  // dropped elements, growing adds nulls.
  void SetElementCount(int32_t Value);

  TJson* GetElement(int32_t Index) const;
  TJson* Elements(int32_t Index) const { return GetElement(Index); }
  TJson* SetElement(int32_t Index, const TJson* Element) { return SetJson(Index, Element); }

  TJson* GetAt(int32_t Index) const override { return GetElement(Index); }
  TJson* GetNullAt(int32_t Index) const override;
  TJson* GetFalseAt(int32_t Index) const override;
  TJson* GetTrueAt(int32_t Index) const override;
  TJsonObject* GetObjectAt(int32_t Index) const override;
  TJsonString* GetStringAt(int32_t Index) const override;
  TJsonArray* GetArrayAt(int32_t Index) const override;
  TJsonNumber* GetNumberAt(int32_t Index) const override;
  bool GetBooleanValueAt(int32_t Index) const override;
  std::string GetStringValueAt(int32_t Index) const override;
  double GetNumberValueAt(int32_t Index) const override;
  TJson* SetAt(int32_t Index, const TJson* Value) override { return SetElement(Index, Value); }

  void SetNull(int32_t Index);
  void SetFalse(int32_t Index);
  void SetTrue(int32_t Index);
  void SetNumber(int32_t Index, double Value);
  void SetString(int32_t Index, const std::string& Value);
  void SetDateTime(int32_t Index, double Value, int32_t Offset);
  TJsonArray* SetArray(int32_t Index, int32_t ElementCount = 0);
  TJsonObject* SetObject(int32_t Index);
  // A copy of Value (null for nullptr) replaces the element; returns the copy.
  TJson* SetJson(int32_t Index, const TJson* Value);

  void AppendNull();
  void AppendFalse();
  void AppendTrue();
  void AppendNumber(double Value);
  void AppendString(const std::string& Value);
  void AppendDateTime(double Value, int32_t Offset);
  TJsonArray* AppendArray(int32_t ElementCount = 0);
  TJsonObject* AppendObject();
  TJson* AppendJson(const TJson* Value);

  // Index equal to ElementCount appends; otherwise a valid index is needed
  // and the later elements move up by one.
  void InsertNull(int32_t Index);
  void InsertFalse(int32_t Index);
  void InsertTrue(int32_t Index);
  void InsertNumber(int32_t Index, double Value);
  void InsertString(int32_t Index, const std::string& Value);
  void InsertDateTime(int32_t Index, double Value, int32_t Offset);
  TJsonArray* InsertArray(int32_t Index, int32_t ElementCount = 0);
  TJsonObject* InsertObject(int32_t Index);
  TJson* InsertJson(int32_t Index, const TJson* Value);

  void Swap(int32_t Index1, int32_t Index2);
  void Delete(int32_t Index);

  void WriteCompact(std::string& Builder) const override;
  void WriteIndented(std::string& Builder, char IndentChar, int32_t IndentSize, int32_t Level) const override;

 private:
  friend class TJsonParser;
  void CheckIndex(int32_t Index) const;
  TJson* Replace(int32_t Index, TJsonPtr Value);

  std::vector<TJsonPtr> FElements;
};

struct TJsonMember {
  std::string FName;
  TJsonPtr FValue;
};

class TJsonObject final : public TJson {
 public:
  TJsonObject() = default;
  TJsonPtr Clone() const override;
  bool IsObject() const override { return true; }

  int32_t MemberCount() const { return static_cast<int32_t>(FMembers.size()); }
  const std::string& GetMemberName(int32_t Index) const;
  void SetMemberName(int32_t Index, const std::string& Value);
  TJson* GetMemberValue(int32_t Index) const;
  TJson* SetMemberValue(int32_t Index, const TJson* Value);
  const std::string& MemberName(int32_t Index) const { return GetMemberName(Index); }
  TJson* MemberValue(int32_t Index) const { return GetMemberValue(Index); }

  // Index of the last member whose name equals Name exactly, or -1.
  int32_t Find(std::string_view Name) const;
  // The value of the member Find gives, or nullptr when there is none.
  TJson* GetMember(std::string_view Name) const;
  TJson* Members(std::string_view Name) const { return GetMember(Name); }
  TJson* SetMember(std::string_view Name, const TJson* Value) { return SetJson(Name, Value); }

  bool GetHasItem(std::string_view Name) const override { return Find(Name) >= 0; }
  TJson* GetItem(std::string_view Name) const override;
  TJson* GetOptionalItem(std::string_view Name) const override { return GetMember(Name); }
  TJson* GetNullItem(std::string_view Name) const override;
  TJson* GetFalseItem(std::string_view Name) const override;
  TJson* GetTrueItem(std::string_view Name) const override;
  TJsonObject* GetObjectItem(std::string_view Name) const override;
  TJsonString* GetStringItem(std::string_view Name) const override;
  TJsonArray* GetArrayItem(std::string_view Name) const override;
  TJsonNumber* GetNumberItem(std::string_view Name) const override;
  bool GetBooleanValue(std::string_view Name, bool DefaultValue) const override;
  std::string GetStringValue(std::string_view Name, const std::string& DefaultValue) const override;
  double GetNumberValue(std::string_view Name, double DefaultValue) const override;
  TJson* SetItem(std::string_view Name, const TJson* Value) override { return SetMember(Name, Value); }

  // Setting an existing name replaces its value in place; a new name is
  // appended.
  void SetNull(std::string_view Name);
  void SetFalse(std::string_view Name);
  void SetTrue(std::string_view Name);
  void SetNumber(std::string_view Name, double Value);
  void SetString(std::string_view Name, const std::string& Value);
  void SetDateTime(std::string_view Name, double Value, int32_t Offset);
  TJsonArray* SetArray(std::string_view Name, int32_t ElementCount = 0);
  TJsonObject* SetObject(std::string_view Name);
  TJson* SetJson(std::string_view Name, const TJson* Value);

  // Removes the member; the last member moves into its place.
  void Delete(int32_t Index);
  void Delete(std::string_view Name);
  void DeleteAll();

  void WriteCompact(std::string& Builder) const override;
  void WriteIndented(std::string& Builder, char IndentChar, int32_t IndentSize, int32_t Level) const override;

 private:
  friend class TJsonParser;
  void CheckIndex(int32_t Index) const;
  // Index -1 appends; else the member at Index gets the name and value.
  TJson* PutMember(int32_t Index, std::string_view Name, TJsonPtr Value);

  std::vector<TJsonMember> FMembers;
};

// The reader's base: holds the text being read and the error position.
class TJsonCustomParser {
 public:
  TJsonCustomParser();
  virtual ~TJsonCustomParser() = default;

  // Reads a UTF-8 text that is already decoded (no byte-order mark handling).
  virtual TJsonPtr Parse(std::string_view Text);

  // UTF-8 input: a leading byte-order mark is dropped and invalid byte
  // sequences become U+FFFD. The stream form reads from its position to its end.
  TJsonPtr ParseUtf8(std::string_view Utf8);
  TJsonPtr ParseUtf8(const std::vector<uint8_t>& Utf8);
  TJsonPtr ParseUtf8(TStream& Stream);
  // 8-bit input in the Windows-1252 code page.
  TJsonPtr ParseAnsi(std::string_view Ansi);
  TJsonPtr ParseAnsi(const std::vector<uint8_t>& Ansi);
  TJsonPtr ParseAnsi(TStream& Stream);
  TJsonPtr ParseUtf8File(const std::string& FileName);
  TJsonPtr ParseAnsiFile(const std::string& FileName);

  // Arrays and objects nested deeper than this are refused with an error.
  static constexpr int32_t MaxDepth = 512;

 protected:
  // Line and column (both from 1) of a byte offset into FText, counting a
  // tab to the next stop of every 8 columns, CR, LF and CR LF as one line
  // break each, and one column per UTF-16 code unit of the text.
  void LineAndColumn(size_t Offset, int32_t& Line, int32_t& Column) const;

  std::string_view FText;      // the text being read
  size_t FPosition = 0;        // byte offset of the next character to read
  std::string FStringBuilder;  // collects the string being read
};

class TJsonParser : public TJsonCustomParser {
 public:
  TJsonParser() = default;
  TJsonPtr Parse(std::string_view Text) override;
  using TJsonCustomParser::ParseAnsi;
  using TJsonCustomParser::ParseUtf8;

 private:
  [[noreturn]] void Fail(size_t Offset, const std::string& Reason);
  void SkipWhitespace();
  TJsonPtr ParseValue(int32_t Depth);
  TJsonPtr ParseArray(int32_t Depth);
  TJsonPtr ParseObject(int32_t Depth);
  TJsonPtr ParseWord();
  double ParseNumber();
  void ParseString();
  void Expect(char C);
};

// Date-time texts of the tree: "yyyy-mm-ddThh:nn:ss[.fff...](Z|+hh:mm|-hh:mm)".
bool TryParseIsoDateTime(std::string_view Text, double& Value, int32_t& Offset);
std::string FormatIsoDateTime(double Value, int32_t Offset);

// The writer's number and string forms.
std::string FormatJsonNumber(double Value);
void QuoteJsonString(std::string& Builder, std::string_view Text);
