#pragma once
// Record streaming by type description.
//
// TKBDynamic writes a record or a list to a byte stream, reads it back,
// measures its encoded size and compares two values, driven by a
// TKBTypeInfo that describes the type's packed byte layout field by field.
// A record is written as its packed bytes in layout order, with every text,
// list and embedded record encoded in its place:
//   - a text: its length in UTF-16 code units (4 bytes, 2 with
//     kdoLimitToWordSize) and the code units; with kdoUTF16ToUTF8 the UTF-8
//     byte length and the bytes; an 8-bit text its byte length, its bytes
//     and, with kdoAnsiStringCodePage, a 2-byte code page when not empty;
//   - a list: its element count (8 bytes; 2 with kdoLimitToWordSize, 4 with
//     kdoCPUArchCompatibility) and its elements;
//   - an object reference (a handle to a picture or a sample list): 8 zero
//     bytes. A process address means nothing in another process, so none is
//     ever written; reading sets the handle to empty.
// A block written by WriteTo starts with a 4-byte header: stream version
// (1 with kdoCPUArchCompatibility, else 2), option flags, 16-bit user version.
//
// In memory the values are plain C++ (std::string UTF-8, std::vector,
// std::array, scalars); a TKBTypeInfo ties each layout slot to a member.
// Type descriptions of scalars, texts and std::vector / std::array come from
// KBTypeOf<T>(); records get theirs from a field table built with
// KBRecordType and KB_FIELD (see model/RecordLayouts.cpp).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/SharedText.h"
#include "common/MemoryStream.h"

// ---- Options ------------------------------------------------------------

enum TKBDynamicOption : uint8_t {
  kdoAnsiStringCodePage = 1,
  kdoUTF16ToUTF8 = 2,
  kdoLimitToWordSize = 4,
  kdoCPUArchCompatibility = 8,
};
// A set of TKBDynamicOption bits.
using TKBDynamicOptions = uint8_t;

// ---- Type kinds and exceptions ------------------------------------------

enum class TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString,
  tkClassRef,
  tkPointer,
  tkProcedure,
};
const char* TypeKindName(TTypeKind Kind);

class EKBDynamic : public std::runtime_error {
 public:
  explicit EKBDynamic(const std::string& Message) : std::runtime_error(Message) {}
};

// A type the streaming cannot handle (a variant, an interface...).
class EKBDynamicInvalidType : public EKBDynamic {
 public:
  explicit EKBDynamicInvalidType(TTypeKind Kind);
  TTypeKind FTypeKind;
};

// A count beyond what the options (or, when reading, the stream) allow.
class EKBDynamicLimit : public EKBDynamic {
 public:
  EKBDynamicLimit(int64_t Size, int64_t Max);
};

// A count or length above 65535 with kdoLimitToWordSize.
class EKBDynamicWordLimit : public EKBDynamicLimit {
 public:
  explicit EKBDynamicWordLimit(int64_t Size) : EKBDynamicLimit(Size, 65535) {}
};

// ---- Type descriptions ----------------------------------------------------

// How a value is held in memory and encoded.
enum class TKBRep : uint8_t {
  Int32,        // int32_t, 4 bytes
  UInt32,       // uint32_t (colours), 4 bytes
  Int64,        // int64_t, 8 bytes
  Double,       // double (also date-times), 8 bytes
  Bool,         // bool, 1 byte (any non-zero byte reads as true)
  WChar,        // char16_t, 2 bytes
  RawBytes,     // std::array<uint8_t, N>, N bytes
  ObjectRef,    // a std::shared_ptr handle, 8 bytes written as zeros
  UString,      // std::string (UTF-8), encoded as UTF-16 or UTF-8 text
  AnsiString,   // std::string of 8-bit bytes, encoded as 8-bit text
  DynArray,     // std::vector<E>
  StaticArray,  // std::array<E, N> of an element type with texts or lists
  Record,       // a struct described by a field table
  Unsupported,  // a variant and the like: streaming it raises
};

struct TKBTypeInfo;

// One slot of a record's packed layout.
struct TKBField {
  const char* Name;  // member name ("" for a slot with no member)
  int32_t Offset;    // byte offset in the packed layout
  const TKBTypeInfo* Type;
  const std::type_info* MemberType;  // C++ type of the member (nullptr: no member)
  void* (*Access)(void* Record);     // the member inside a record (nullptr: no member)
  // Called with the record once the slot has been read (nullptr: nothing
  // to do): a slot streamed through a copy puts what it read in place.
  void (*Read)(void* Record);
};

// One run of a record's walk: a span of plain fields written as raw bytes,
// or one field encoded by its type.
struct TKBSegment {
  bool Raw;
  int32_t First, Last;  // field indexes, inclusive
  int32_t Width;        // packed bytes of the run
};

struct TKBTypeInfo {
  TKBRep Rep = TKBRep::Unsupported;
  TTypeKind Kind = TTypeKind::tkUnknown;
  std::string Name;
  int32_t Size = 0;  // bytes the value occupies inside a record
  const std::type_info* CppType = nullptr;
  bool Managed = false;  // holds texts or lists somewhere

  // Records.
  std::vector<TKBField> Fields;
  std::vector<TKBSegment> Segments;

  // Lists and static arrays.
  const TKBTypeInfo* ElementType = nullptr;
  int32_t ElementCount = 0;  // static arrays
  int32_t Stride = 0;        // sizeof the C++ element
  int64_t (*Length)(const void* Value) = nullptr;
  void (*SetLength)(void* Value, int64_t Count) = nullptr;
  void* (*Data)(void* Value) = nullptr;
  // Lists whose entries are not contiguous (Data nullptr): the entry at an
  // index, to fill when reading and to look at when writing or comparing (a
  // look makes nothing, so a list can hand out a shared empty entry).
  void* (*At)(void* Value, int64_t Index) = nullptr;
  const void* (*ConstAt)(const void* Value, int64_t Index) = nullptr;

  // Texts held in another type than std::string (nullptr: a std::string):
  // the value's text and setting it.
  const std::string& (*GetText)(const void* Value) = nullptr;
  void (*SetText)(void* Value, std::string&& Text) = nullptr;

  // Object references.
  const void* (*Target)(const void* Value) = nullptr;
  void (*Reset)(void* Value) = nullptr;

  // Smallest encoding of a value, by count width: [word size][cpu arch].
  int64_t MinSize[2][2] = {{0, 0}, {0, 0}};
};

// Bounds on the counts of the dynamic arrays a thread reads, by element type
// (a bound below 0: none but what the rest of the stream can hold), with
// what such a list is called. While a TKBReadBounds is alive, an array
// whose count passes its bound is refused (EKBDynamic "<What> holds <count>
// entries, more than <bound>") before the array is sized; scopes nest.
class TKBReadBounds {
 public:
  using TBound = int64_t (*)(const TKBTypeInfo& Element, const char*& What);
  explicit TKBReadBounds(TBound Bound);
  ~TKBReadBounds();
  TKBReadBounds(const TKBReadBounds&) = delete;
  TKBReadBounds& operator=(const TKBReadBounds&) = delete;

 private:
  TBound FPrevious;
};

// Builds a record description from its field table: the fields must follow
// each other without gaps and end at Size, and each member's C++ type must
// match its slot's type; otherwise std::logic_error names the bad field.
TKBTypeInfo KBMakeRecordType(const char* Name, int32_t Size, const std::type_info& CppType,
                             std::vector<TKBField> Fields);

// Type descriptions of the plain kinds.
const TKBTypeInfo& KBTypeInt32();
const TKBTypeInfo& KBTypeUInt32();
const TKBTypeInfo& KBTypeInt64();
const TKBTypeInfo& KBTypeDouble();
const TKBTypeInfo& KBTypeBool();
const TKBTypeInfo& KBTypeWChar();
const TKBTypeInfo& KBTypeUString();     // std::string UTF-8 <-> UTF-16 text
const TKBTypeInfo& KBTypeAnsiString();  // std::string of 8-bit bytes (code page 1252)
// A type the streaming refuses, reported with Kind; occupies Size bytes.
TKBTypeInfo KBMakeUnsupportedType(const char* Name, TTypeKind Kind, int32_t Size, const std::type_info& CppType);

// KBTypeOf<T>() is the description of T: given here for scalars, texts,
// std::vector and std::array; records specialise TKBTypeOf<R> themselves.
template <class T>
struct TKBTypeOf;

template <class T>
const TKBTypeInfo& KBTypeOf() {
  return TKBTypeOf<T>::Get();
}

template <>
struct TKBTypeOf<int32_t> {
  static const TKBTypeInfo& Get() { return KBTypeInt32(); }
};
template <>
struct TKBTypeOf<uint32_t> {
  static const TKBTypeInfo& Get() { return KBTypeUInt32(); }
};
template <>
struct TKBTypeOf<int64_t> {
  static const TKBTypeInfo& Get() { return KBTypeInt64(); }
};
template <>
struct TKBTypeOf<double> {
  static const TKBTypeInfo& Get() { return KBTypeDouble(); }
};
template <>
struct TKBTypeOf<bool> {
  static const TKBTypeInfo& Get() { return KBTypeBool(); }
};
template <>
struct TKBTypeOf<char16_t> {
  static const TKBTypeInfo& Get() { return KBTypeWChar(); }
};
template <>
struct TKBTypeOf<std::string> {
  static const TKBTypeInfo& Get() { return KBTypeUString(); }
};
// A text encoded like a std::string of the same kind (Text: KBTypeUString()
// or KBTypeAnsiString()) but held in CppType, reached through Get and Set.
TKBTypeInfo KBMakeHeldTextType(const TKBTypeInfo& Text, const std::type_info& CppType,
                               const std::string& (*Get)(const void*), void (*Set)(void*, std::string&&));
// A shared text streams as a UTF-8 text (a "string" slot).
template <>
struct TKBTypeOf<TSharedText> {
  static const TKBTypeInfo& Get();
};

TKBTypeInfo KBMakeRawBytesType(int32_t Size, const std::type_info& CppType);
TKBTypeInfo KBMakeDynArrayType(const TKBTypeInfo& Element, const std::type_info& CppType, int32_t Stride,
                               int64_t (*Length)(const void*), void (*SetLength)(void*, int64_t), void* (*Data)(void*));
// A dynamic array whose entries are reached one by one rather than as one
// span: the same encoding as a std::vector of the element.
TKBTypeInfo KBMakeIndexedArrayType(const TKBTypeInfo& Element, const std::type_info& CppType,
                                   int64_t (*Length)(const void*), void (*SetLength)(void*, int64_t),
                                   void* (*At)(void*, int64_t), const void* (*ConstAt)(const void*, int64_t));
TKBTypeInfo KBMakeStaticArrayType(const TKBTypeInfo& Element, int32_t Count, const std::type_info& CppType,
                                  int32_t Stride, void* (*Data)(void*));
TKBTypeInfo KBMakeObjectRefType(const std::type_info& CppType, const void* (*Target)(const void*),
                                void (*Reset)(void*));

template <class E>
struct TKBTypeOf<std::vector<E>> {
  static const TKBTypeInfo& Get() {
    using V = std::vector<E>;
    static const TKBTypeInfo info = KBMakeDynArrayType(
        KBTypeOf<E>(), typeid(V), static_cast<int32_t>(sizeof(E)),
        [](const void* v) -> int64_t { return static_cast<int64_t>(static_cast<const V*>(v)->size()); },
        [](void* v, int64_t n) { static_cast<V*>(v)->resize(static_cast<size_t>(n)); },
        [](void* v) -> void* { return static_cast<V*>(v)->data(); });
    return info;
  }
};

template <size_t N>
struct TKBTypeOf<std::array<uint8_t, N>> {
  static const TKBTypeInfo& Get() {
    static const TKBTypeInfo info = KBMakeRawBytesType(static_cast<int32_t>(N), typeid(std::array<uint8_t, N>));
    return info;
  }
};

template <class E, size_t N>
struct TKBTypeOf<std::array<E, N>> {
  static const TKBTypeInfo& Get() {
    using A = std::array<E, N>;
    static const TKBTypeInfo info =
        KBMakeStaticArrayType(KBTypeOf<E>(), static_cast<int32_t>(N), typeid(A), static_cast<int32_t>(sizeof(E)),
                              [](void* a) -> void* { return static_cast<A*>(a)->data(); });
    return info;
  }
};

// A reserved span of N bytes carried through unchanged.
template <size_t N>
const TKBTypeInfo& KBTypeRawBytes() {
  return KBTypeOf<std::array<uint8_t, N>>();
}

// An object-reference slot held as a std::shared_ptr handle of type H.
template <class H>
const TKBTypeInfo& KBTypeObjectRef() {
  static const TKBTypeInfo info = KBMakeObjectRefType(
      typeid(H), [](const void* h) -> const void* { return static_cast<const H*>(h)->get(); },
      [](void* h) { static_cast<H*>(h)->reset(); });
  return info;
}

// ---- Field tables ---------------------------------------------------------

template <class T>
struct TKBMemberTraits;
template <class R, class M>
struct TKBMemberTraits<M R::*> {
  using Record = R;
  using Member = M;
};

template <auto MemberPtr>
TKBField KBField(const char* Name, int32_t Offset, const TKBTypeInfo& Type) {
  using Traits = TKBMemberTraits<decltype(MemberPtr)>;
  using R = typename Traits::Record;
  return TKBField{Name, Offset, &Type, &typeid(typename Traits::Member),
                  [](void* r) -> void* { return &(static_cast<R*>(r)->*MemberPtr); }, nullptr};
}

// Inside a function that has `using R = <record>;`:
//   KB_FIELD(Member, offset, type description)   a slot held by R::Member
//   KB_EMPTY_SLOT(offset, type description)      a text or list slot with no member,
//                                                written empty and skipped on reading
#define KB_FIELD(member, offset, type) KBField<&R::member>(#member, offset, type)
#define KB_EMPTY_SLOT(offset, type) \
  TKBField { "", offset, &(type), nullptr, nullptr, nullptr }

template <class R>
TKBTypeInfo KBRecordType(const char* Name, int32_t Size, std::vector<TKBField> Fields) {
  return KBMakeRecordType(Name, Size, typeid(R), std::move(Fields));
}

// ---- Streaming ------------------------------------------------------------

class TKBDynamic {
 public:
  TKBDynamic() = delete;

  // Bytes WriteTo writes: GetSizeNH + 4.
  template <class T>
  static int64_t GetSize(const T& Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options = 0) {
    return GetSizeNH(Value, TypeInfo, Options) + 4;
  }
  template <class T>
  static int64_t GetSizeNH(const T& Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options = 0) {
    CheckType(TypeInfo, typeid(T));
    return SizeOfValue(&Value, TypeInfo, Options);
  }

  // Writes the header and the value at the stream's position. With
  // PreAllocSize the stream is first grown to hold the whole block.
  template <class T>
  static void WriteTo(TStream& Stream, const T& Value, const TKBTypeInfo& TypeInfo, uint16_t Version,
                      TKBDynamicOptions Options = 0, bool PreAllocSize = false) {
    CheckType(TypeInfo, typeid(T));
    WriteBlock(Stream, &Value, TypeInfo, Version, Options, PreAllocSize);
  }
  template <class T>
  static void WriteToNH(TStream& Stream, const T& Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options = 0) {
    CheckType(TypeInfo, typeid(T));
    WriteValue(Stream, &Value, TypeInfo, Options);
  }

  // Reads a block written by WriteTo. A header with another user version or
  // an unknown stream version gives false and leaves the stream where it
  // was. The value is read into a fresh variable and moved into Value only
  // when the whole of it was read: an error (truncated or malformed stream)
  // raises and leaves Value as it was.
  template <class T>
  static bool ReadFrom(TStream& Stream, T& Value, const TKBTypeInfo& TypeInfo, uint16_t Version,
                       bool ForceCPUArchCompatibilityOnStreamV1 = false) {
    CheckType(TypeInfo, typeid(T));
    TKBDynamicOptions options = 0;
    if (!ReadHeader(Stream, Version, ForceCPUArchCompatibilityOnStreamV1, options)) return false;
    T fresh{};
    ReadValue(Stream, &fresh, TypeInfo, options);
    Value = std::move(fresh);
    return true;
  }
  template <class T>
  static void ReadFromNH(TStream& Stream, T& Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options = 0) {
    CheckType(TypeInfo, typeid(T));
    T fresh{};
    ReadValue(Stream, &fresh, TypeInfo, Options);
    Value = std::move(fresh);
  }

  // True when the two values are equal slot by slot (reserved spans included).
  template <class T>
  static bool Compare(const T& A, const T& B, const TKBTypeInfo& TypeInfo) {
    CheckType(TypeInfo, typeid(T));
    return CompareValues(&A, &B, TypeInfo);
  }

  // The untyped engine, for callers that hold a value and its description.
  static int64_t SizeOfValue(const void* Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options);
  static void WriteBlock(TStream& Stream, const void* Value, const TKBTypeInfo& TypeInfo, uint16_t Version,
                         TKBDynamicOptions Options, bool PreAllocSize);
  static void WriteValue(TStream& Stream, const void* Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options);
  static bool ReadHeader(TStream& Stream, uint16_t Version, bool ForceCPUArchCompatibilityOnStreamV1,
                         TKBDynamicOptions& Options);
  // Reads in place: on an error the value is left partly filled.
  static void ReadValue(TStream& Stream, void* Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options);
  static bool CompareValues(const void* A, const void* B, const TKBTypeInfo& TypeInfo);

 private:
  static void CheckType(const TKBTypeInfo& TypeInfo, const std::type_info& Type);
};
