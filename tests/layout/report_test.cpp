#include "layout/report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "runtime/bytes.h"

namespace {

using qm::layout::LayoutEntry;

struct LineCase {
  const char* name;
  char kind;
  std::int64_t start, size;
  std::optional<std::int64_t> occurs;
  std::int64_t slack;
  bool slackLine;
  const char* line;  // as the report file holds it, without LF and CR
};

// The placement of the numbers on both sides of the five-column fields: values that fit, a
// six-digit value in each field, a start that reaches over the empty type column, a size
// that pushes the count to the right, a negative value; and the names printed in place of
// the entry's own.
TEST(ReportLine, NumbersAndNames) {
  const LineCase cases[] = {
      {"A-FIELD", 'C', 99999, 99999, 99999, 0, false,
       "  05  A-FIELD                          CHARACTER  99999     99999     99999"},
      {"A", 'C', 1, 1, 100000, 0, false,
       "  05  A                                CHARACTER      1         1    100000"},
      {"A", 'C', 100000, 5, {}, 0, false,
       "  05  A                                CHARACTER 100000         5"},
      {"WIDE-PACKED", 'P', 12345678901234567, 3, {}, 0, false,
       "  05  WIDE-PACKED                       12345678901234567       3"},
      {"G", 'G', 1, 1000000000000000000, 0, 0, false,
       "  05  G                                GROUP          1 1000000000000000000 0"},
      {"N", 'D', 1, -4, {}, 0, false,
       "  05  N                                NUMERIC        1         0"},
      {"B", 'S', 17, 4, 2, 3, true,
       "  05  (slack bytes)                    CHARACTER     14         3         2"},
      {"PIC", 'C', 1, 1, {}, 0, false,
       "  05  FILLER                           CHARACTER      1         1"},
      {"PICTURE", 'C', 1, 1, {}, 0, false,
       "  05  FILLER                           CHARACTER      1         1"},
      {"PICX", 'C', 1, 1, {}, 0, false,
       "  05  PICX                             CHARACTER      1         1"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    LayoutEntry e{};
    std::memset(e.text, ' ', sizeof e.text);
    std::memcpy(e.text, "05", 2);
    qm::putText(e.text + qm::layout::field::DataName, qm::layout::kWordWidth, c.name);
    e.kind = c.kind;
    e.firstStart = c.start;
    e.size = c.size;
    e.hasOccurs = c.occurs.has_value();
    e.occurs = c.occurs.value_or(0);
    e.slack = c.slack;
    char line[qm::layout::kItemLineRoom];
    std::memset(line, '?', sizeof line);
    const std::size_t n = qm::layout::buildItemLine(line, e, c.slackLine);
    EXPECT_EQ(std::string(line, n), c.line);
  }
}

}  // namespace

namespace {

// Every digit count of a number that fits its field, in each of the three fields: the digits
// end at the field's last column, blanks before them.
TEST(ReportLine, EachWidthOfAFittingNumber) {
  const std::int64_t values[] = {7, 42, 305, 4096, 12345};
  for (std::int64_t v : values) {
    SCOPED_TRACE(v);
    qm::layout::LayoutEntry e{};
    std::memset(e.text, ' ', sizeof e.text);
    std::memcpy(e.text, "05", 2);
    qm::putText(e.text + qm::layout::field::DataName, qm::layout::kWordWidth, "F");
    e.kind = 'D';
    e.firstStart = e.size = e.occurs = v;
    e.hasOccurs = true;
    char line[qm::layout::kItemLineRoom];
    std::memset(line, '?', sizeof line);
    const std::string n = std::to_string(v);
    const std::string field = std::string(10 - n.size(), ' ') + n;
    EXPECT_EQ(std::string(line, qm::layout::buildItemLine(line, e, false)),
              "  05  F                                NUMERIC   " + field.substr(4) + field + field);
  }
}

}  // namespace
