/*
 * Pins down a text type that can stand in for std::string while equal short values share one
 * pooled copy. The tests compare addresses of the underlying strings to tell sharing from mere
 * equality, then cover copying, comparison, joining and use from several threads. For streaming,
 * two records with the same layout are described to the type system, one with std::string fields
 * and one with shared texts. Both are written with the same options and must give identical bytes,
 * and the shared one is read back and compared.
 */
#include "common/SharedText.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/MemoryStream.h"
#include "common/RecordStream.h"

namespace {

// The same record twice: its texts held as std::string and as shared texts.
struct SharedTextPlainRow {
  std::string Car;
  int32_t Lap = 0;
  std::string Line;
};
struct SharedTextRow {
  TSharedText Car;
  int32_t Lap = 0;
  TSharedText Line;
};

}  // namespace

// The specializations stand outside the unnamed namespace because a template can only be
// specialized in a namespace that encloses it.
template <>
struct TKBTypeOf<SharedTextPlainRow> {
  static const TKBTypeInfo& Get() {
    using R = SharedTextPlainRow;
    // Built once, on the first call, and returned by reference afterwards. Name, size and field
    // offsets must stay the same as in the SharedTextRow description below, or the byte comparison
    // of the two streams loses its meaning.
    static const TKBTypeInfo info = KBRecordType<R>(
        "Row", 20,
        {KB_FIELD(Car, 0, KBTypeUString()), KB_FIELD(Lap, 8, KBTypeInt32()), KB_FIELD(Line, 12, KBTypeUString())});
    return info;
  }
};
template <>
struct TKBTypeOf<SharedTextRow> {
  static const TKBTypeInfo& Get() {
    using R = SharedTextRow;
    static const TKBTypeInfo info =
        KBRecordType<R>("Row", 20,
                        {KB_FIELD(Car, 0, KBTypeOf<TSharedText>()), KB_FIELD(Lap, 8, KBTypeInt32()),
                         KB_FIELD(Line, 12, KBTypeOf<TSharedText>())});
    return info;
  }
};

namespace {

// One character past the pool's limit, so this is the shortest text that is held outside the pool.
const std::string kSharedTextLong(TSharedText::kPooledLength + 1, 'x');

TEST(SharedText, ReadsAsTheTextItWasGiven) {
  struct Case {
    const char* what;
    TSharedText text;
    std::string expected;
  };
  const Case cases[] = {
      {"default", TSharedText(), ""},
      {"from an empty text", TSharedText(""), ""},
      {"from a null pointer", TSharedText(static_cast<const char*>(nullptr)), ""},
      {"a car number", TSharedText("12"), "12"},
      {"from a std::string", TSharedText(std::string("S1")), "S1"},
      {"from a view", TSharedText(std::string_view("T12abc").substr(0, 3)), "T12"},
      {"a text with a zero byte", TSharedText(std::string("a\0b", 3)), std::string("a\0b", 3)},
      {"longer than the pool keeps", TSharedText(kSharedTextLong), kSharedTextLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.str(), c.expected) << c.what;
    EXPECT_EQ(c.text.size(), c.expected.size()) << c.what;
    EXPECT_EQ(c.text.empty(), c.expected.empty()) << c.what;
    // Binds without an explicit conversion, so a shared text can be passed where a const
    // std::string& is expected.
    const std::string& asString = c.text;
    EXPECT_EQ(asString, c.expected) << c.what;
    EXPECT_EQ(std::string_view(c.text), c.expected) << c.what;
  }
}

TEST(SharedText, EqualShortTextsShareOneCopyLongTextsAreHeldApart) {
  const TSharedText a("shared-text-probe"), b(std::string("shared-text-") + "probe");
  EXPECT_TRUE(a.Pooled());
  // Equal values would pass a plain comparison even when stored twice; only the addresses show
  // that the two constructors reached the same copy.
  EXPECT_EQ(&a.str(), &b.str()) << "one copy of the value";
  // Taken while a and b hold the value, so creating c must find it and leave the count alone.
  const size_t pooled = TSharedText::PoolSize();
  const TSharedText c("shared-text-probe");
  EXPECT_EQ(TSharedText::PoolSize(), pooled) << "a value already held adds nothing";

  const TSharedText longA(kSharedTextLong), longB(kSharedTextLong);
  EXPECT_FALSE(longA.Pooled());
  EXPECT_NE(&longA.str(), &longB.str());
  EXPECT_EQ(longA, longB);
  EXPECT_FALSE(TSharedText().Pooled());
}

TEST(SharedText, CopiesAndAssignmentsKeepTheirOwnValue) {
  // One value is pooled and one is not, so both ways of holding a text go through the same steps.
  // Each needs at least one character, since substr(1) on an empty text throws.
  for (const std::string& value : {std::string("P"), kSharedTextLong}) {
    TSharedText original(value);
    TSharedText copy(original);
    TSharedText assigned;
    assigned = original;
    // Changing the original must not reach the copies, although all three may refer to one stored
    // string up to here.
    original = "changed";
    EXPECT_EQ(copy, value);
    EXPECT_EQ(assigned, value);
    EXPECT_EQ(original, "changed");

    TSharedText moved(std::move(copy));
    EXPECT_EQ(moved, value);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty

    // A text given a view of its own value.
    moved = std::string_view(moved.str()).substr(1);
    // The view pointed into the string being replaced, so the new value has to be taken before the
    // old one is let go. For "P" the tail is empty, which also makes the next step append to an
    // empty text.
    EXPECT_EQ(moved, value.substr(1));
    moved += "!";
    EXPECT_EQ(moved, value.substr(1) + "!");
    moved.clear();
    EXPECT_TRUE(moved.empty());
  }
}

TEST(SharedText, ComparesAndJoinsWithEveryKindOfText) {
  const TSharedText t("Y");
  EXPECT_TRUE(t == "Y");
  EXPECT_TRUE("Y" == t);
  EXPECT_TRUE(t == std::string("Y"));
  EXPECT_TRUE(t != std::string_view("G"));
  EXPECT_TRUE(t == TSharedText(std::string("Y")));
  EXPECT_TRUE(TSharedText("A") < TSharedText("B"));
  EXPECT_TRUE(t > "G");
  EXPECT_TRUE(TSharedText() == "");
  EXPECT_EQ(t + "1", "Y1");
  EXPECT_EQ("#" + t, "#Y");
  EXPECT_EQ(std::string("flag ") + t, "flag Y");
  EXPECT_EQ(t + t, "YY");

  std::map<TSharedText, int> byText{{TSharedText("b"), 2}, {TSharedText("a"), 1}};
  // "b" was inserted first, so finding "a" in front shows that the order follows the characters
  // and not the insertion or the address.
  EXPECT_EQ(byText.begin()->first, "a");

  std::ostringstream out;
  out << t << TSharedText(kSharedTextLong);
  EXPECT_EQ(out.str(), "Y" + kSharedTextLong);
}

TEST(SharedText, TextsMadeOnSeveralThreadsAtOnceAgree) {
  // Four threads make the same hundred values: every thread's copy of a
  // value is the pool's one copy.
  std::vector<std::vector<TSharedText>> made(4);
  // The four lists exist before a thread starts and each thread appends only to its own, so the
  // references stay valid and the pool is the only thing the threads contend for.
  std::vector<std::thread> threads;
  for (auto& list : made)
    threads.emplace_back([&list] {
      for (int i = 0; i < 100; ++i) list.emplace_back("shared-text-thread-" + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  for (size_t k = 1; k < made.size(); ++k)
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(&made[k][i].str(), &made[0][i].str()) << i;
}

TEST(SharedText, StreamsAsTheSameBytesAsAStdString) {
  // Car holds a two-byte UTF-8 character and Line is too long for the pool, so byte lengths and
  // unpooled texts are both streamed.
  const SharedTextPlainRow plain{"Zo\xC3\xAB", 7, kSharedTextLong};
  const SharedTextRow shared{plain.Car, plain.Lap, plain.Line};
  for (TKBDynamicOptions o : {0, 1, 2, 15}) {
    TMemoryStream a, b;
    TKBDynamic::WriteTo(a, plain, KBTypeOf<SharedTextPlainRow>(), 1, o);
    TKBDynamic::WriteTo(b, shared, KBTypeOf<SharedTextRow>(), 1, o);
    EXPECT_EQ(a.Bytes(), b.Bytes()) << int(o);
    // The size computed in advance must equal the number of bytes written under the same options.
    EXPECT_EQ(TKBDynamic::GetSize(shared, KBTypeOf<SharedTextRow>(), o), b.Size()) << int(o);

    b.SetPosition(0);
    SharedTextRow back;
    // The options are not passed to the reader, so the stream itself has to be enough to read the
    // record back.
    ASSERT_TRUE(TKBDynamic::ReadFrom(b, back, KBTypeOf<SharedTextRow>(), 1)) << int(o);
    EXPECT_EQ(back.Car, plain.Car) << int(o);
    EXPECT_EQ(back.Line, plain.Line) << int(o);
    EXPECT_TRUE(TKBDynamic::Compare(shared, back, KBTypeOf<SharedTextRow>())) << int(o);
    back.Line = "other";
    EXPECT_FALSE(TKBDynamic::Compare(shared, back, KBTypeOf<SharedTextRow>())) << int(o);
  }
}

}  // namespace
