/*
 * Checks the binary streaming of typed values: header, encoding, limits, damaged input and
 * comparison. A few small records are declared together with TKBTypeOf specialisations, which
 * describe each field by offset and type; TKBDynamic walks those descriptions to write, size, read
 * and compare a value. WriteTo puts a four-byte header in front and ReadFrom takes the options
 * from it, while the NH forms have no header and must be given the same options on both sides.
 * Several tests preload the target variable, because a failed read has to leave it as it was.
 */
#include "common/RecordStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- Small records of our own ---------------------------------------------

// A text at offset 0, then plain bytes: 8 + 4 + 3 = 15 bytes.
struct TextFirst {
  std::string Name;
  int32_t Count = 0;
  // The number in the name is the field's offset in the described layout, as with Reserved79 in
  // Mixed. Those offsets are packed and are not the offsets the C++ compiler gives the struct.
  std::array<uint8_t, 3> Reserved12{};
};

// A value the streaming refuses, inside a list of pairs.
struct Opaque {
  std::array<uint8_t, 24> Bytes{};
};
struct Pair {
  std::string Name;
  Opaque Value;
};
struct Holder {
  int32_t Id = 0;
  std::vector<Pair> Pairs;
};

// Every kind of slot once.
struct Handle {
  int Tag = 0;
};
struct Mixed {
  bool Flag = false;
  char16_t Mark = 0;
  std::string Text;
  int64_t Big = 0;
  double Real = 0;
  uint32_t Colour = 0;
  std::shared_ptr<Handle> Object;
  std::vector<int32_t> Numbers;
  std::vector<TextFirst> Items;
  std::array<std::string, 2> Names;
  std::array<uint8_t, 5> Reserved79{};
};

}  // namespace

// The specialisations stand outside the unnamed namespace because C++ requires them in a namespace
// that encloses the template. Each must also come before the first use that would instantiate it,
// which is why Opaque precedes Pair and Pair precedes Holder.
template <>
struct TKBTypeOf<TextFirst> {
  static const TKBTypeInfo& Get() {
    using R = TextFirst;
    // A function-local static is built once, on the first call, so the returned reference stays
    // valid for the rest of the run.
    static const TKBTypeInfo info = KBRecordType<R>("TextFirst", 15,
                                                    {
                                                        KB_FIELD(Name, 0, KBTypeUString()),
                                                        KB_FIELD(Count, 8, KBTypeInt32()),
                                                        KB_FIELD(Reserved12, 12, KBTypeRawBytes<3>()),
                                                    });
    return info;
  }
};

template <>
struct TKBTypeOf<Opaque> {
  static const TKBTypeInfo& Get() {
    // Describing the type succeeds; the refusal comes only when a value of it is visited. Its size
    // of 24 still counts, so that Pair's layout adds up to 8 + 24 = 32.
    static const TKBTypeInfo info = KBMakeUnsupportedType("Variant", TTypeKind::tkVariant, 24, typeid(Opaque));
    return info;
  }
};

template <>
struct TKBTypeOf<Pair> {
  static const TKBTypeInfo& Get() {
    using R = Pair;
    static const TKBTypeInfo info = KBRecordType<R>("Pair", 32,
                                                    {
                                                        KB_FIELD(Name, 0, KBTypeUString()),
                                                        KB_FIELD(Value, 8, KBTypeOf<Opaque>()),
                                                    });
    return info;
  }
};

template <>
struct TKBTypeOf<Holder> {
  static const TKBTypeInfo& Get() {
    using R = Holder;
    static const TKBTypeInfo info = KBRecordType<R>("Holder", 12,
                                                    {
                                                        KB_FIELD(Id, 0, KBTypeInt32()),
                                                        KB_FIELD(Pairs, 4, KBTypeOf<std::vector<Pair>>()),
                                                    });
    return info;
  }
};

template <>
struct TKBTypeOf<Mixed> {
  static const TKBTypeInfo& Get() {
    using R = Mixed;
    // The offsets must follow each other without holes: 1 + 2 + 8 + 8 + 8 + 8 + 4 + 8 + 8 + 8 + 16
    // + 5 = 84. Texts, lists and objects count 8 here however much they hold. The empty slot at 11
    // has no member in Mixed but still takes its place. The extra parentheses around the type of
    // Names keep its comma from splitting the macro argument.
    static const TKBTypeInfo info =
        KBRecordType<R>("Mixed", 84,
                        {
                            KB_FIELD(Flag, 0, KBTypeBool()),
                            KB_FIELD(Mark, 1, KBTypeWChar()),
                            KB_FIELD(Text, 3, KBTypeUString()),
                            KB_EMPTY_SLOT(11, KBTypeUString()),
                            KB_FIELD(Big, 19, KBTypeInt64()),
                            KB_FIELD(Real, 27, KBTypeDouble()),
                            KB_FIELD(Colour, 35, KBTypeUInt32()),
                            KB_FIELD(Object, 39, KBTypeObjectRef<std::shared_ptr<Handle>>()),
                            KB_FIELD(Numbers, 47, KBTypeOf<std::vector<int32_t>>()),
                            KB_FIELD(Items, 55, KBTypeOf<std::vector<TextFirst>>()),
                            // A static array of texts: 2 x 8 bytes.
                            KB_FIELD(Names, 63, (KBTypeOf<std::array<std::string, 2>>())),
                            KB_FIELD(Reserved79, 79, KBTypeRawBytes<5>()),
                        });
    return info;
  }
};

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the bytes one value produces on an empty stream. The version only matters when a header
// is asked for.
template <class T>
Bytes Encode(const T& value, TKBDynamicOptions options, bool header = false, uint16_t version = 1) {
  TMemoryStream s;
  if (header)
    TKBDynamic::WriteTo(s, value, KBTypeOf<T>(), version, options);
  else
    TKBDynamic::WriteToNH(s, value, KBTypeOf<T>(), options);
  return s.Bytes();
}

// Object stays empty because its content is never streamed. The text mixes characters of one to
// four UTF-8 bytes, and the lists include empty texts, so that both ends of the text encoding are
// met.
Mixed SampleMixed() {
  Mixed m;
  m.Flag = true;
  m.Mark = u'+';
  m.Text = "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8F\x81";  // "Zoë 日本 🏁"
  m.Big = -1234567890123;
  m.Real = 2.5;
  m.Colour = 0x00A5FF;
  m.Numbers = {1, -2, 3};
  m.Items = {TextFirst{"a", 1, {1, 2, 3}}, TextFirst{"", 2, {}}};
  m.Names = {"left", ""};
  m.Reserved79 = {9, 8, 7, 6, 5};
  return m;
}

// ---- Header -----------------------------------------------------------------

TEST(KBDynamicHeader, FlagsAndVersionsFollowTheOptions) {
  // The header is the stream version, a flag byte, then the user version with its low byte first,
  // so 0x0102 appears as 02 01. The stream version is 1 with kdoCPUArchCompatibility and 2
  // without. Bit 0 of the flags is set in every row and each option adds one bit: 0x02, 0x04, 0x08
  // and 0x10, which together give 0x1F.
  struct Case {
    TKBDynamicOptions options;
    uint16_t version;
    Bytes header;
  } cases[] = {
      {kdoAnsiStringCodePage, 1, {0x02, 0x09, 0x01, 0x00}},
      {0, 1, {0x02, 0x01, 0x01, 0x00}},
      {kdoUTF16ToUTF8, 0x0102, {0x02, 0x03, 0x02, 0x01}},
      {kdoLimitToWordSize, 7, {0x02, 0x05, 0x07, 0x00}},
      {kdoCPUArchCompatibility, 1, {0x01, 0x11, 0x01, 0x00}},
      {kdoAnsiStringCodePage | kdoUTF16ToUTF8 | kdoLimitToWordSize | kdoCPUArchCompatibility,
       0xFFFF,
       {0x01, 0x1F, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    Bytes b = Encode(int32_t{5}, c.options, true, c.version);
    // Four header bytes and the four bytes of the int32_t.
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), c.header) << int(c.options);
  }
}

TEST(KBDynamicHeader, ReadFromRefusesAnotherVersionAndLeavesTheStreamAtTheHeader) {
  TMemoryStream s;
  // Two foreign bytes put the header at offset 2, so the test can tell going back to the header
  // from going back to the start of the stream.
  s.WriteBuffer("xy", 2);
  TKBDynamic::WriteTo(s, TextFirst{"abc", 4, {}}, KBTypeOf<TextFirst>(), 1, kdoAnsiStringCodePage);
  struct Case {
    const char* what;
    uint16_t version;
    uint8_t streamVersion;
    bool force;
    bool ok;
  } cases[] = {
      {"same user version", 1, 2, false, true},
      {"another user version", 2, 2, false, false},
      {"stream version 1 without the arch flag", 1, 1, false, false},
      {"stream version 1 taken as 32-bit counts", 1, 1, true, true},
      {"unknown stream version 3", 1, 3, false, false},
  };
  for (const Case& c : cases) {
    TMemoryStream copy(s.Bytes());
    // Offset 2 is the first header byte, the stream version. TextFirst contains no list, so
    // reading the forced version 1 with 32-bit list counts finds the same bytes.
    copy.Memory()[2] = c.streamVersion;
    copy.SetPosition(2);
    TextFirst v{"old", 9, {}};
    EXPECT_EQ(TKBDynamic::ReadFrom(copy, v, KBTypeOf<TextFirst>(), c.version, c.force), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(v.Name, "abc") << c.what;
      EXPECT_EQ(copy.Position(), copy.Size()) << c.what;
    } else {
      // A refused version is reported by returning false, not by an exception, and the caller may
      // try again from the same place.
      EXPECT_EQ(copy.Position(), 2) << c.what;
      EXPECT_EQ(v.Name, "old") << c.what;
    }
  }
}

TEST(KBDynamicHeader, AShortHeaderIsAReadError) {
  // One byte short of a header. Unlike a version that does not match, this throws.
  TMemoryStream s(Bytes{0x02, 0x09, 0x01});
  int32_t v = 0;
  try {
    TKBDynamic::ReadFrom(s, v, KBTypeOf<int32_t>(), 1);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}

// ---- Encoding -----------------------------------------------------------------

TEST(KBDynamicEncoding, EmptyListIsItsCountAlone) {
  // A list count takes 8 bytes, 4 with kdoCPUArchCompatibility and 2 with kdoLimitToWordSize. When
  // both are set, the word size wins.
  struct Case {
    TKBDynamicOptions options;
    size_t bytes;
  } cases[] = {{0, 8},
               {kdoAnsiStringCodePage, 8},
               {kdoLimitToWordSize, 2},
               {kdoCPUArchCompatibility, 4},
               {kdoLimitToWordSize | kdoCPUArchCompatibility, 2}};
  for (const Case& c : cases) {
    Bytes b = Encode(std::vector<TextFirst>{}, c.options);
    EXPECT_EQ(b, Bytes(c.bytes, 0)) << int(c.options);
  }
}

TEST(KBDynamicEncoding, TextsByOption) {
  // The count is in units of the encoding, not in characters: the flag emoji counts 2 as UTF-16,
  // and "\xC3\xA9" counts 1 as UTF-16 but 2 as UTF-8. The code page follows the text as two extra
  // bytes outside the count, and an empty text has none.
  struct Case {
    const char* what;
    const TKBTypeInfo& type;
    std::string text;
    TKBDynamicOptions options;
    Bytes bytes;
  } cases[] = {
      {"UTF-16", KBTypeUString(), "AB", 0, {2, 0, 0, 0, 'A', 0, 'B', 0}},
      {"UTF-16 two-byte character", KBTypeUString(), "\xC3\xA9", 0, {1, 0, 0, 0, 0xE9, 0}},
      {"UTF-16 surrogate pair", KBTypeUString(), "\xF0\x9F\x8F\x81", 0, {2, 0, 0, 0, 0x3C, 0xD8, 0xC1, 0xDF}},
      {"UTF-16 empty", KBTypeUString(), "", kdoAnsiStringCodePage, {0, 0, 0, 0}},
      {"UTF-16 word counts", KBTypeUString(), "A", kdoLimitToWordSize, {1, 0, 'A', 0}},
      {"UTF-8", KBTypeUString(), "\xC3\xA9", kdoUTF16ToUTF8, {2, 0, 0, 0, 0xC3, 0xA9}},
      {"8-bit with code page", KBTypeAnsiString(), "Ab", kdoAnsiStringCodePage, {2, 0, 0, 0, 'A', 'b', 0xE4, 0x04}},
      {"8-bit without code page", KBTypeAnsiString(), "Ab", 0, {2, 0, 0, 0, 'A', 'b'}},
      {"8-bit empty has no code page", KBTypeAnsiString(), "", kdoAnsiStringCodePage, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    TKBDynamic::WriteToNH(s, c.text, c.type, c.options);
    EXPECT_EQ(s.Bytes(), c.bytes) << c.what;
    EXPECT_EQ(TKBDynamic::GetSizeNH(c.text, c.type, c.options), static_cast<int64_t>(c.bytes.size())) << c.what;
    s.SetPosition(0);
    std::string back;
    TKBDynamic::ReadFromNH(s, back, c.type, c.options);
    EXPECT_EQ(back, c.text) << c.what;
  }
}

TEST(KBDynamicEncoding, RecordWithTextFirstIsTheTextThenTheRawRest) {
  // The integer has a different value in each byte, so its low-byte-first order is visible as 4,
  // 3, 2, 1.
  TextFirst v{"Hi", 0x01020304, {0xAA, 0xBB, 0xCC}};
  EXPECT_EQ(Encode(v, 0), (Bytes{2, 0, 0, 0, 'H', 0, 'i', 0, 4, 3, 2, 1, 0xAA, 0xBB, 0xCC}));
}

TEST(KBDynamicEncoding, PlainListIsOneBlockAndObjectsAreZeros) {
  Mixed m;
  m.Numbers = {1, 2};
  // The pointer is set on purpose: the slot must still come out as eight zeros, since an address
  // would mean nothing to a reader and would change between runs.
  m.Object = std::make_shared<Handle>();
  Bytes b = Encode(m, kdoCPUArchCompatibility);
  Bytes expected = {0};                                                   // Flag
  expected.insert(expected.end(), {0, 0});                                // Mark
  expected.insert(expected.end(), {0, 0, 0, 0});                          // Text
  expected.insert(expected.end(), {0, 0, 0, 0});                          // empty slot
  expected.insert(expected.end(), 8 + 8 + 4, 0);                          // Big, Real, Colour
  expected.insert(expected.end(), 8, 0);                                  // Object: never its address
  expected.insert(expected.end(), {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});  // Numbers
  expected.insert(expected.end(), {0, 0, 0, 0});                          // Items
  expected.insert(expected.end(), 8, 0);                                  // Names
  expected.insert(expected.end(), 5, 0);                                  // Reserved79
  EXPECT_EQ(b, expected);
}

TEST(KBDynamicEncoding, GetSizeIsWhatWriteToWrites) {
  Mixed m = SampleMixed();
  for (TKBDynamicOptions o : {0, 1, 2, 4, 8, 3, 5, 9, 15}) {
    TMemoryStream s;
    TKBDynamic::WriteTo(s, m, KBTypeOf<Mixed>(), 1, o);
    EXPECT_EQ(TKBDynamic::GetSize(m, KBTypeOf<Mixed>(), o), s.Size()) << int(o);
    TMemoryStream pre;
    // The extra argument may change how the stream gets filled, but never the bytes that end up in
    // it.
    TKBDynamic::WriteTo(pre, m, KBTypeOf<Mixed>(), 1, o, true);
    EXPECT_EQ(pre.Bytes(), s.Bytes()) << int(o);
  }
}

TEST(KBDynamicEncoding, RoundTripOfEverySlotKindUnderEveryOption) {
  Mixed m = SampleMixed();
  m.Object = std::make_shared<Handle>();
  for (TKBDynamicOptions o : {0, 1, 2, 4, 8, 15}) {
    TMemoryStream s;
    TKBDynamic::WriteTo(s, m, KBTypeOf<Mixed>(), 3, o);
    s.SetPosition(0);
    Mixed back;
    // The target starts with an object so that the null check afterwards proves the read cleared
    // it, rather than finding it empty from the start.
    back.Object = std::make_shared<Handle>();
    // No options are passed: ReadFrom has to recover them from the header.
    ASSERT_TRUE(TKBDynamic::ReadFrom(s, back, KBTypeOf<Mixed>(), 3)) << int(o);
    EXPECT_EQ(back.Object, nullptr) << "an object slot reads back empty";
    // Compare treats differing object pointers as a difference, so the same pointer is put back
    // before the two values are compared.
    back.Object = m.Object;
    EXPECT_TRUE(TKBDynamic::Compare(m, back, KBTypeOf<Mixed>())) << int(o);
    EXPECT_EQ(back.Text, m.Text);
    EXPECT_EQ(s.Position(), s.Size());
  }
}

TEST(KBDynamicEncoding, AListOfEmptyRecordsAtTheEndOfTheStreamIsNotRefused) {
  // Each element takes exactly its smallest encoding, so the count is as
  // large as the bytes left allow: the bound on counts must still pass it.
  const std::vector<Mixed> empties(3);
  // With options 0 an empty Mixed encodes to 68 bytes, so three take 204. A bound based on the
  // described 84 bytes would allow only 204 / 84 = 2 elements and refuse this valid stream.
  for (TKBDynamicOptions o : {0, 1, 2, 4, 8, 15}) {
    TMemoryStream s;
    TKBDynamic::WriteTo(s, empties, KBTypeOf<std::vector<Mixed>>(), 1, o);
    s.SetPosition(0);
    std::vector<Mixed> back;
    ASSERT_TRUE(TKBDynamic::ReadFrom(s, back, KBTypeOf<std::vector<Mixed>>(), 1)) << int(o);
    EXPECT_EQ(back.size(), 3u) << int(o);
  }
}

TEST(KBDynamicEncoding, AnyNonZeroByteReadsAsTrueAndALoneSurrogateAsReplacement) {
  Mixed m;
  Bytes b = Encode(m, 0);
  b[0] = 2;                               // Flag
  Bytes text = {1, 0, 0, 0, 0x00, 0xD8};  // a lone high surrogate
  // Flag takes offset 0 and Mark 1 to 2, so the empty text is the four count bytes at 3 to 6. They
  // are replaced by a count of 1 and the single unit 0xD800.
  b.erase(b.begin() + 3, b.begin() + 7);
  b.insert(b.begin() + 3, text.begin(), text.end());
  TMemoryStream s(b);
  Mixed back;
  TKBDynamic::ReadFromNH(s, back, KBTypeOf<Mixed>(), 0);
  EXPECT_TRUE(back.Flag);
  EXPECT_EQ(back.Text, "\xEF\xBF\xBD");
}

// ---- Limits and unsupported kinds ---------------------------------------------

TEST(KBDynamicLimits, WordSizeRefusesCountsAbove65535BeforeWriting) {
  std::string longText(65536, 'x');
  std::vector<int32_t> longList(65536);
  struct Case {
    const char* what;
    std::function<void(TStream&)> write;
  } cases[] = {
      {"text", [&](TStream& s) { TKBDynamic::WriteToNH(s, longText, KBTypeUString(), kdoLimitToWordSize); }},
      {"list",
       [&](TStream& s) { TKBDynamic::WriteToNH(s, longList, KBTypeOf<std::vector<int32_t>>(), kdoLimitToWordSize); }},
      {"size", [&](TStream&) { TKBDynamic::GetSizeNH(longText, KBTypeUString(), kdoLimitToWordSize); }},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    try {
      c.write(s);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EKBDynamicWordLimit& e) {
      EXPECT_STREQ(e.what(), "Invalid dynamic array size 65536 (max 65535)") << c.what;
    }
    // An untouched stream shows that the limit is checked before the count goes out, so no
    // half-written block remains.
    EXPECT_EQ(s.Size(), 0) << c.what;
  }
  // 65535 itself fits.
  std::string fits(65535, 'x');
  // A two-byte count and 65535 UTF-16 units of two bytes each.
  EXPECT_EQ(TKBDynamic::GetSizeNH(fits, KBTypeUString(), kdoLimitToWordSize), 2 + 2 * 65535);
}

TEST(KBDynamicLimits, AVariantIsRefusedOnlyWhenAListHoldsOne) {
  // With an empty list no element is visited, so a record whose list type cannot be streamed still
  // encodes: four bytes for Id and eight for the count.
  Holder empty;
  empty.Id = 3;
  EXPECT_EQ(Encode(empty, 0), (Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  Holder full = empty;
  full.Pairs.push_back(Pair{"Laps", {}});
  // The copy is equal to full, so Compare finds no earlier difference to stop at and has to reach
  // the variant.
  const Holder copy = full;
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"write", [&] { Encode(full, 0); }},
      {"size", [&] { TKBDynamic::GetSizeNH(full, KBTypeOf<Holder>(), 0); }},
      {"compare", [&] { TKBDynamic::Compare(full, copy, KBTypeOf<Holder>()); }},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EKBDynamicInvalidType& e) {
      EXPECT_STREQ(e.what(), "Unsupported field type tkVariant") << c.what;
      EXPECT_EQ(e.FTypeKind, TTypeKind::tkVariant);
    }
  }
}

TEST(KBDynamicLimits, TextsThatAreNotUnicodeFailInUtf8Mode) {
  // The byte 0xFF never occurs in valid UTF-8, so the text is refused when written and, with the
  // same two bytes fed in by hand, when read.
  std::string bad = "a\xFF";
  try {
    Encode(bad, kdoUTF16ToUTF8);
    FAIL() << "no error";
  } catch (const EKBDynamic& e) {
    EXPECT_STREQ(e.what(), "UnicodeToUtf8 failed!");
  }
  TMemoryStream s(Bytes{2, 0, 0, 0, 'a', 0xFF});
  std::string back = "kept";
  try {
    TKBDynamic::ReadFromNH(s, back, KBTypeUString(), kdoUTF16ToUTF8);
    FAIL() << "no error";
  } catch (const EKBDynamic& e) {
    EXPECT_STREQ(e.what(), "Utf8ToUnicode failed!");
  }
  EXPECT_EQ(back, "kept");
}

// A stream that takes at most a few bytes.
class FullStream : public TMemoryStream {
 public:
  explicit FullStream(int64_t room) : FRoom(room) {}
  // Takes what still fits and reports that smaller count. Once full it returns 0 without calling
  // the base class, which also covers a size beyond the limit, where the room would be negative.
  int64_t Write(const void* buffer, int64_t count) override {
    int64_t n = std::min(count, FRoom - Size());
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

 private:
  int64_t FRoom;
};

TEST(KBDynamicLimits, AStreamThatTakesTooLittleIsAWriteError) {
  FullStream s(10);
  try {
    TKBDynamic::WriteTo(s, SampleMixed(), KBTypeOf<Mixed>(), 1, 0);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

TEST(KBDynamicLimits, ATypeDescriptionOfAnotherTypeIsRefused) {
  TMemoryStream s;
  std::string text = "x";
  // The description does not fit the C++ type of the variable. The mismatch has to be caught
  // before the first byte, because treating a std::string as an int32_t would read its internals.
  EXPECT_THROW(TKBDynamic::WriteToNH(s, text, KBTypeInt32(), 0), EKBDynamic);
  EXPECT_EQ(s.Size(), 0);
}

TEST(KBDynamicLimits, FieldTablesMustMatchTheirRecord) {
  using R = TextFirst;
  struct Case {
    const char* what;
    std::function<void()> build;
  } cases[] = {
      {"gap",
       [] {
         // Name ends at 8 but Count starts at 9, so byte 8 belongs to no field.
         KBRecordType<R>("Gap", 15,
                         {KB_FIELD(Name, 0, KBTypeUString()), KB_FIELD(Count, 9, KBTypeInt32()),
                          KB_FIELD(Reserved12, 13, KBTypeRawBytes<3>())});
       }},
      {"size",
       [] {
         // The fields end at 12 + 3 = 15 while the record claims 16.
         KBRecordType<R>("Size", 16,
                         {KB_FIELD(Name, 0, KBTypeUString()), KB_FIELD(Count, 8, KBTypeInt32()),
                          KB_FIELD(Reserved12, 12, KBTypeRawBytes<3>())});
       }},
      {"member type",
       [] {
         // Offsets and size agree here, 8 + 8 + 3 = 19, so only the clash between the int32_t
         // member and its 64-bit description can cause the refusal.
         KBRecordType<R>("Type", 19,
                         {KB_FIELD(Name, 0, KBTypeUString()), KB_FIELD(Count, 8, KBTypeInt64()),
                          KB_FIELD(Reserved12, 16, KBTypeRawBytes<3>())});
       }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.build(), std::logic_error) << c.what;
}

// ---- Hostile input --------------------------------------------------------------

TEST(KBDynamicHostile, CountsTheStreamCannotHoldAreRefusedBeforeAllocating) {
  // The maximum in the message is the bytes left divided by the smallest encoding of an element,
  // here 4 + 4 + 3 = 11 for a TextFirst. Four bytes left allow 0 elements; eleven allow 1, so a
  // count of 2 is refused. The huge count times 11 would not fit in 64 bits, so the bound cannot
  // rest on a plain multiplication. The rows with a count of 1 pass this check and fail inside the
  // element instead.
  struct Case {
    const char* what;
    Bytes stream;
    TKBDynamicOptions options;
    const char* message;
  } cases[] = {
      {"list count above the bytes left",
       {0x40, 0x42, 0x0F, 0, 0, 0, 0, 0, 'a', 0, 0, 0},
       0,
       "Invalid dynamic array size 1000000 (max 0)"},
      {"huge list count", {0, 0, 0, 0, 0, 0, 0, 0x40}, 0, "Invalid dynamic array size 4611686018427387904 (max 0)"},
      {"negative list count",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       0,
       "Invalid dynamic array size -1 (max 0)"},
      {"negative 32-bit list count",
       {0xFE, 0xFF, 0xFF, 0xFF},
       kdoCPUArchCompatibility,
       "Invalid dynamic array size -2 (max 0)"},
      {"second element missing",
       {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
       0,
       "Invalid dynamic array size 2 (max 1)"},
      {"text longer than the stream",
       {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 0, 0, 0, 0, 0},
       0,
       "Stream read error"},
      {"negative text length",
       {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0},
       0,
       "Invalid text length -1"},
      {"truncated raw bytes", {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0, 5, 0, 0}, 0, "Stream read error"},
  };
  for (const Case& c : cases) {
    TMemoryStream s(c.stream);
    std::vector<TextFirst> v = {TextFirst{"before", 1, {}}};
    try {
      TKBDynamic::ReadFromNH(s, v, KBTypeOf<std::vector<TextFirst>>(), c.options);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    // This one is an ASSERT because the next line indexes the element, which would be out of
    // bounds if the list had been emptied.
    ASSERT_EQ(v.size(), 1u) << c.what << ": the variable must be left as it was";
    EXPECT_EQ(v[0].Name, "before") << c.what;
  }
}

TEST(KBDynamicHostile, EveryTruncationOfABlockFailsCleanly) {
  Mixed m = SampleMixed();
  TMemoryStream full;
  TKBDynamic::WriteTo(full, m, KBTypeOf<Mixed>(), 1, kdoAnsiStringCodePage);
  // Stops one byte before the full size, since the complete block reads without error. The early
  // cuts fall inside the header and the late ones in Reserved79, long after Text has been decoded,
  // so the check on v.Text shows that a value is stored only once it has been read completely.
  for (int64_t cut = 0; cut < full.Size(); ++cut) {
    TMemoryStream s(Bytes(full.Bytes().begin(), full.Bytes().begin() + cut));
    Mixed v;
    v.Text = "untouched";
    EXPECT_ANY_THROW(TKBDynamic::ReadFrom(s, v, KBTypeOf<Mixed>(), 1)) << cut;
    EXPECT_EQ(v.Text, "untouched") << cut;
  }
}

// ---- Compare --------------------------------------------------------------------

TEST(KBDynamicCompare, EveryDifferenceCounts) {
  const Mixed base = SampleMixed();
  struct Case {
    // Each change is made to a fresh copy of base, so a row tests one difference alone. The object
    // row works because base has none: a null and a set pointer count as different.
    const char* what;
    std::function<void(Mixed&)> change;
    bool equal;
  } cases[] = {
      {"nothing", [](Mixed&) {}, true},
      {"reserved span", [](Mixed& m) { m.Reserved79[4] = 0; }, false},
      {"text", [](Mixed& m) { m.Text += "x"; }, false},
      {"flag", [](Mixed& m) { m.Flag = false; }, false},
      {"list length", [](Mixed& m) { m.Numbers.push_back(4); }, false},
      {"list element", [](Mixed& m) { m.Numbers[2] = 4; }, false},
      {"nested text", [](Mixed& m) { m.Items[1].Name = "b"; }, false},
      {"nested reserved", [](Mixed& m) { m.Items[0].Reserved12[0] = 0; }, false},
      {"static array", [](Mixed& m) { m.Names[1] = "right"; }, false},
      {"emptied list", [](Mixed& m) { m.Items.clear(); }, false},
      {"object", [](Mixed& m) { m.Object = std::make_shared<Handle>(); }, false},
  };
  for (const Case& c : cases) {
    Mixed other = base;
    c.change(other);
    EXPECT_EQ(TKBDynamic::Compare(base, other, KBTypeOf<Mixed>()), c.equal) << c.what;
  }
  std::vector<int32_t> a, b;
  EXPECT_TRUE(TKBDynamic::Compare(a, b, KBTypeOf<std::vector<int32_t>>())) << "two empty lists";
}

}  // namespace
