// The picture analyser: the counting rules, the kind precedence, and the module's byte-level
// call by name.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "layout/cobpic.h"
#include "runtime/bytes.h"

namespace {

struct Case {
  const char* picture;
  char kind;
  int integer, decimal, size;
};

qm::PictureResult analyse30(const std::string& picture) {
  std::string field = picture;
  field.resize(30, ' ');
  return qm::analysePicture(field.data(), 30);
}

template <std::size_t N>
void expectCases(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    qm::PictureResult r = analyse30(c.picture);
    EXPECT_EQ(r.kind, c.kind) << c.picture;
    EXPECT_EQ(r.integerDigits, c.integer) << c.picture;
    EXPECT_EQ(r.decimalDigits, c.decimal) << c.picture;
    EXPECT_EQ(r.size, c.size) << c.picture;
  }
}

TEST(Cobpic, WorkedValues) {
  const Case cases[] = {
      {"X(10)", 'C', 10, 0, 10},   {"S9(5)V99", 'N', 5, 2, 7}, {"9(3)V9(2)", 'N', 3, 2, 5},
      {"ZZZ9", 'E', 4, 0, 4},      {"-9(4)", 'E', 5, 0, 5},    {"ZZ,ZZ9.99", 'C', 9, 0, 9},
      {"1(16)", 'B', 16, 0, 16},   {"99V", 'N', 2, 0, 2},      {"19", 'B', 2, 0, 2},
      {"I9", 'E', 1, 0, 1},        {"S(3)", 'N', 2, 0, 2},
  };
  expectCases(cases);
}

TEST(Cobpic, CountingEdges) {
  const Case cases[] = {
      {"", 'N', 0, 0, 0},          // all spaces
      {"9 9 V 9", 'N', 2, 1, 3},   // spaces count nothing
      {"SV9", 'N', 0, 1, 1},       // S and V take no position
      {"X(120)", 'C', 120, 0, 120},
      {"9(1)", 'N', 1, 0, 1},
      {"ZZ9.99", 'C', 6, 0, 6},    // editing and an unknown symbol: character
      {"$ZZ9", 'C', 4, 0, 4},
      {"1919", 'B', 4, 0, 4},      // 1 and 9 only: bit string
      {"Z1", 'E', 2, 0, 2},        // edited before bit
      {"V9(3)", 'N', 0, 3, 3},     // repeat counted after the point
      {"X(0)", 'C', 0, 0, 0},      // an empty repeat takes back the symbol's position
      {"(0)", 'N', 0, 0, 0},       // and never makes a count negative
      {"X()", 'C', 1, 0, 1},       // no digits: a factor of 1
      {"9(A2)", 'N', 2, 0, 2},     // non-digits inside the parentheses count nothing
  };
  expectCases(cases);
}

// An empty repeat after the point takes one back from all positions and from those after the
// point, never from those before it.
TEST(Cobpic, EmptyRepeatAfterThePoint) {
  const Case cases[] = {
      {"99V(0)", 'N', 2, 0, 1},    // nothing after the point to take back
      {"9V9(0)9", 'N', 1, 1, 2},
      {"9(0)V9", 'N', 0, 1, 1},
      {"9(3)V9(2)(0)9", 'N', 3, 2, 5},
  };
  expectCases(cases);
}

TEST(Cobpic, NeverReadsPastPictureLength) {
  // Each string is copied into a buffer of exactly PictureLength bytes, so a read beyond it
  // is caught by the sanitizers; the counts show where the analysis stopped.
  struct Bounded {
    const char* text;
    int size;
  };
  const Bounded cases[] = {{"X(12", 12}, {"X(", 1}, {"(((", 0}, {"9(99999999999999", 999'999'999}};
  for (const Bounded& c : cases) {
    const std::size_t n = std::strlen(c.text);
    std::unique_ptr<char[]> exact(new char[n]);
    std::memcpy(exact.get(), c.text, n);
    qm::PictureResult r = qm::analysePicture(exact.get(), static_cast<std::int32_t>(n));
    EXPECT_EQ(r.size, c.size) << c.text;
  }
  // Only the first PictureLength characters count.
  EXPECT_EQ(qm::analysePicture("99XX", 2).kind, 'N');
  EXPECT_EQ(qm::analysePicture("99XX", 2).size, 2);
  EXPECT_EQ(qm::analysePicture("X", -5).size, 0);
}

TEST(Cobpic, HugeCountsSaturate) {
  std::string many;
  for (int i = 0; i < 10; ++i) many += "X(999999999)";
  qm::PictureResult r = qm::analysePicture(many.data(), static_cast<std::int32_t>(many.size()));
  EXPECT_EQ(r.size, 2147483647);
}

TEST(Cobpic, SaturatedCountTakesBackOneForAnEmptyRepeat) {
  std::string many;
  for (int i = 0; i < 3; ++i) many += "X(999999999)";
  many += "(0)";
  qm::PictureResult r = qm::analysePicture(many.data(), static_cast<std::int32_t>(many.size()));
  EXPECT_EQ(r.size, 2147483646);
  EXPECT_EQ(r.integerDigits, 2147483646);
}

TEST(Cobpic, LastSymbolOnEitherSideOfA16ByteBlock) {
  // The trailing spaces are passed over a block at a time, from the end; the last symbol may
  // stand anywhere, also in the part where the first block overlaps the next.
  for (std::int32_t length : {15, 16, 17, 30, 31, 32, 33, 48, 50}) {
    for (std::int32_t last = 0; last < length; ++last) {
      std::unique_ptr<char[]> exact(new char[static_cast<std::size_t>(length)]);
      std::memset(exact.get(), ' ', static_cast<std::size_t>(length));
      exact[0] = '9';
      exact[static_cast<std::size_t>(last)] = last == 0 ? '9' : 'X';
      qm::PictureResult r = qm::analysePicture(exact.get(), length);
      EXPECT_EQ(r.kind, last == 0 ? 'N' : 'C') << length << " " << last;
      EXPECT_EQ(r.size, last == 0 ? 1 : 2) << length << " " << last;
    }
  }
}

TEST(Cobpic, CalledByNameWithItsSixParameters) {
  qm::MemoryFiles mem;
  qm::FileSystem files(&mem);
  std::istringstream in;
  std::ostringstream out;
  qm::Console console(in, out, true);
  qm::Run run(qm::RunOptions{}, console, files);
  run.returnCode = 7;

  unsigned char length[4], integer[4], decimal[4], size[4];
  char picture[30];
  std::memset(picture, ' ', sizeof picture);
  std::memcpy(picture, "S9(7)V99", 8);
  std::memset(integer, 0xAA, 4);
  char kind = '?';
  qm::putSigned32(length, 30);
  int rc = run.modules.call("cobpic", {length, picture, &kind, integer, decimal, size});
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(run.returnCode, 0);
  EXPECT_EQ(kind, 'N');
  const unsigned char seven[4] = {0, 0, 0, 7};
  EXPECT_EQ(std::memcmp(integer, seven, 4), 0);
  EXPECT_EQ(qm::getSigned32(decimal), 2);
  EXPECT_EQ(qm::getSigned32(size), 9);
  EXPECT_EQ(qm::getSigned32(length), 30);  // inputs unchanged
  EXPECT_EQ(std::memcmp(picture, "S9(7)V99  ", 10), 0);
}

}  // namespace
