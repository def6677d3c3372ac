#include "runtime/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/harness.h"

namespace {

struct Entry {
  std::string field;  // the 40-character field after the entry
  std::string shown;  // what the console wrote
};

// Accepts `count` entries from `input` into a 40-character field.
std::vector<Entry> accept(const std::string& input, bool echo, int count = 1) {
  std::istringstream in(input);
  std::ostringstream out;
  qm::Console console(in, out, echo);
  std::vector<Entry> entries;
  for (int i = 0; i < count; ++i) {
    char field[40];
    std::memset(field, '?', sizeof field);
    console.accept(field, sizeof field);
    entries.push_back({std::string(field, sizeof field), out.str()});
    out.str("");
  }
  return entries;
}

std::string pad40(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

TEST(ConsoleAccept, FieldIsClearedFilledAndCut) {
  struct Case {
    const char* what;
    std::string input;
    std::string field;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "payroll.cbl\n", pad40("payroll.cbl"), "payroll.cbl\n"},
      {"CR ignored", "PAY\rROLL.CBL\r\n", pad40("PAYROLL.CBL"), "PAYROLL.CBL\n"},
      {"leading spaces kept", "  X.CBL \n", pad40("  X.CBL"), "  X.CBL\n"},
      {"empty entry", "\n", pad40(""), "\n"},
      {"end of input", "", pad40(""), "\n"},
      {"unterminated", "LAST", pad40("LAST"), "LAST\n"},
      {"Ctrl-Z ends the entry", "AB\x1A" "CD\n", pad40("AB"), "AB\n"},
      {"exactly 40", std::string(40, 'N') + "\n", std::string(40, 'N'), std::string(40, 'N') + "\n"},
      {"beyond 40 dropped", std::string(40, 'N') + "DROPPED\n", std::string(40, 'N'),
       std::string(40, 'N') + "\n"},
  };
  for (const Case& c : cases) {
    Entry e = accept(c.input, true)[0];
    EXPECT_EQ(e.field, c.field) << c.what;
    EXPECT_EQ(e.shown, c.shown) << c.what;
  }
}

TEST(ConsoleAccept, RestOfALongLineIsConsumed) {
  auto entries = accept(std::string(45, 'A') + "\nSECOND\n", true, 2);
  EXPECT_EQ(entries[1].field, pad40("SECOND"));
}

TEST(ConsoleAccept, TerminalEchoesTheEntryItself) {
  // Without echo nothing is written for an entry ended by its line feed (the terminal showed
  // it); an entry ended otherwise still moves the console to a new line.
  EXPECT_EQ(accept("A.CBL\n", false)[0].shown, "");
  EXPECT_EQ(accept("A.CBL", false)[0].shown, "\n");
  EXPECT_EQ(accept("A.CBL\r\n", false)[0].field, pad40("A.CBL"));
}

TEST(ConsoleAccept, GivenEntryIsShownAsTyped) {
  std::istringstream in("NOT READ\n");
  std::ostringstream out;
  qm::Console console(in, out, false);
  char field[40];
  console.acceptGiven(field, sizeof field, std::string(41, 'G'));
  EXPECT_EQ(std::string(field, 40), std::string(40, 'G'));
  EXPECT_EQ(out.str(), std::string(40, 'G') + "\n");
}

TEST(ConsoleDisplay, TextGoesOutAsItIs) {
  std::istringstream in;
  std::ostringstream out;
  qm::Console console(in, out, true);
  console.display("TRAILING  ");
  console.displayNoEnd("NO END ");
  console.display("");
  EXPECT_EQ(out.str(), "TRAILING  \nNO END \n");
}

// Call by name and the run-time errors, over a run of their own.
class ModulesTest : public ::testing::Test {
 protected:
  qmtest::MemoryRun m;
  qm::Run* run = &m.start();
  std::ostringstream& out = m.out;

  int endCode(void (*action)(qm::Run&)) {
    try {
      action(*run);
    } catch (const qm::RunEnd& end) {
      return end.code;
    }
    return -1;
  }
};

TEST_F(ModulesTest, NamesAreCutAtTheFirstSpaceAndUpperCased) {
  EXPECT_EQ(qm::moduleNameOf("pthook                        "), "PTHOOK");
  EXPECT_EQ(qm::moduleNameOf("CobPic X"), "COBPIC");
  EXPECT_NE(qm::findModule(qm::moduleNameOf("cobpic")), nullptr);
  EXPECT_EQ(qm::findModule("cobpic"), nullptr);
}

TEST_F(ModulesTest, UnknownModuleIsRunTimeError173) {
  EXPECT_EQ(endCode([](qm::Run& r) { r.modules.call("nosuch  PROG", {}); }), 173);
  EXPECT_EQ(out.str(), "\nFailed to find program NOSUCH\nRun time error number: 173\n");
}

int returnsOne(qm::Run&, void* const*, std::size_t) { return 1; }
int returnsTwo(qm::Run&, void* const*, std::size_t) { return 2; }

// A call by a name field already called finds its module again; what it finds must follow
// the field's text and every module defined since.
TEST_F(ModulesTest, RepeatedCallsFollowTheNameAndLaterDefinitions) {
  char field[30];
  qm::putText(field, sizeof field, "one");
  const std::string_view name(field, sizeof field);
  run->modules.define("ONE", returnsOne);
  run->modules.define("TWO", returnsTwo);
  EXPECT_EQ(run->modules.call(name, {}), 1);
  EXPECT_EQ(run->modules.call(name, {}), 1);
  qm::putText(field, sizeof field, "two");  // the same field, another name
  EXPECT_EQ(run->modules.call(name, {}), 2);
  EXPECT_EQ(run->returnCode, 2);
  run->modules.define("ONE", returnsTwo);  // defined again: the later definition wins
  qm::putText(field, sizeof field, "one");
  EXPECT_EQ(run->modules.call(name, {}), 2);
  // Five names in turn, more than are kept at once, each still finds its own module.
  for (int round = 0; round < 2; ++round) {
    for (const char* n : {"one", "two", "ONE", "TWO", "One two"}) {
      const std::string_view s(n);
      EXPECT_EQ(run->modules.call(s, {}), 2) << n;
    }
  }
  run->modules.define("TWO", returnsOne);
  EXPECT_EQ(run->modules.call("TWO", {}), 1);
  EXPECT_EQ(endCode([](qm::Run& r) { r.modules.call("three", {}); }), 173);
}

// A site looks its module up once; a module defined later under its name is called from then
// on, and an unknown name is still run-time error 173.
TEST_F(ModulesTest, SiteFollowsLaterDefinitions) {
  qm::ModuleSite site("one  ");
  EXPECT_EQ(endCode([](qm::Run& r) {
              qm::ModuleSite unknown("one");
              r.modules.call(unknown, nullptr, 0);
            }),
            173);
  run->modules.define("ONE", returnsOne);
  EXPECT_EQ(run->modules.call(site, nullptr, 0), 1);
  EXPECT_EQ(run->modules.call(site, nullptr, 0), 1);
  run->modules.define("TWO", returnsTwo);  // another name: the site's module stays
  EXPECT_EQ(run->modules.call(site, nullptr, 0), 1);
  run->modules.define("ONE", returnsTwo);
  EXPECT_EQ(run->modules.call(site, nullptr, 0), 2);
  EXPECT_EQ(run->returnCode, 2);
}

TEST_F(ModulesTest, OtherRunTimeErrors) {
  EXPECT_EQ(endCode([](qm::Run& r) { qm::missingFileError(r.console, r.files); }), 13);
  EXPECT_EQ(endCode([](qm::Run& r) { qm::moduleLoadError(r.console, "PTHOOK"); }), 198);
  EXPECT_EQ(out.str(),
            "\nRun time error number: 013\n"
            "\nFailed to load program PTHOOK\nRun time error number: 198\n");
}

}  // namespace
