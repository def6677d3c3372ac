// The listing (--listing): the README's listings as the tool writes them, its columns, cut
// marks and pushed numbers, the record header with notes, standard output, and the rule that
// nothing else the tool writes changes when it is asked for.
#include <gtest/gtest.h>

#include <sstream>

#include "layout/layout_options.h"
#include "layout/layout_support.h"
#include "layout/listing.h"
#include "layout/structure_layout.h"
#include "listing/listing_support.h"
#include "listing/view_builder.h"

using namespace qmtest;

namespace {

// The README's listings: every indented block that starts with the listing's title line,
// with the source it names.
struct ReadmeListing {
  std::string source;
  std::string text;
};
std::vector<ReadmeListing> readmeListings() {
  std::vector<ReadmeListing> out;
  std::istringstream in(projectFile("README.md"));
  std::string line;
  std::string* block = nullptr;
  std::string pendingBlank;
  while (std::getline(in, line)) {
    if (block) {
      if (line.empty()) {
        pendingBlank += "\n";
        continue;
      }
      if (line.rfind("    ", 0) == 0) {
        *block += pendingBlank + line.substr(4) + "\n";
        pendingBlank.clear();
        continue;
      }
      block = nullptr;
    }
    pendingBlank.clear();
    const std::string title = "    RECORD LAYOUT LISTING OF ";
    if (line.rfind(title, 0) == 0) {
      const std::size_t comma = line.find(',', title.size());
      out.push_back({line.substr(title.size(), comma - title.size()), line.substr(4) + "\n"});
      block = &out.back().text;
    }
  }
  return out;
}

TEST(Listing, TheReadmeListingsAreWhatTheToolWrites) {
  const auto listings = readmeListings();
  ASSERT_FALSE(listings.empty());
  for (const ReadmeListing& l : listings) {
    RunResult r = runBinary({"--listing", "OUT.LST", l.source},
                            {{"STRTABLE.TXT", strtable()}, {l.source, projectFile("examples/" + l.source)}});
    EXPECT_EQ(r.exitCode, 0) << l.source;
    EXPECT_EQ(r.files["OUT.LST"], l.text) << l.source;
  }
}

TEST(Listing, ColumnsCutsAndWideNumbers) {
  RunResult r = runWithViews(program({
      "01 REC.",
      "   05 GRP-ONE.",
      "      10 GRP-TWO.",
      "         15 A-NAME-OF-THIRTY-CHARACTERS-XX PIC X(3).",
      "         15 B-COUNT PIC S9(4) COMP SYNC.",
      "   05 N PIC 99.",
      "   05 LST PIC X(2) OCCURS 1 TO 50 DEPENDING ON N.",
      "   05 LST-AS-A-WHOLE-REDEFINED REDEFINES LST PIC X(100).",
      "   05 E\x1bSC PIC X.",
      "   05 EDITED PIC ZZZ,ZZZ,ZZ9.99-.",
      "01 BIG-REC.",
      "   05 BIG OCCURS 99999.",
      "      10 BIG-PART PIC X(99999).",
      "   05 AFTER PIC X.",
  }));
  ASSERT_EQ(r.exitCode, 0) << r.console;
  const std::string& listing = r.files["T.LST"];
  // The name, the picture and the REDEFINES object cut with "~"; a control character as "?";
  // OCCURS m TO n DEPENDING ON as "m-n" and "ON name". The second record's number columns
  // widen to its largest value; the SOURCE column gives up the room.
  const std::string expected =
      "RECORD LAYOUT LISTING OF T.CBL, RULES classic\n"
      "\n"
      "RECORD REC, 224 BYTES (X'E0'), 10 ITEMS, LINE 5\n"
      "LEVEL NAME                   START   END  SIZE TOTAL OFFSET  HEX USAGE          PICTURE     OCCURS SLACK REDEFINES     SOURCE\n"
      "01 REC                           1   224   224            0    0 DISPLAY                                               5\n"
      "  05 GRP-ONE                     1     8     8            0    0 DISPLAY                                               6\n"
      "    10 GRP-TWO                   1     8     8            0    0 DISPLAY                                               7\n"
      "      15 A-NAME-OF-THIRTY-C~     1     3     3            0    0 DISPLAY        X(3)                                   8\n"
      "      15 B-COUNT                 5     8     4            4    4 BINARY         S9(4)                  1               9\n"
      "  05 N                           9    10     2            8    8 DISPLAY        99                                     10\n"
      "  05 LST                        11   110     2   100     10    A DISPLAY        X(2)          1-50       ON N          11\n"
      "  05 LST-AS-A-WHOLE-REDEFIN~   109   208   100          108   6C DISPLAY        X(100)                   LST           12\n"
      "  05 E?SC                      209   209     1          208   D0 DISPLAY        X                                      13\n"
      "  05 EDITED                    210   224    15          209   D1 DISPLAY        ZZZ,ZZZ,ZZ~                            14\n"
      "\n"
      "RECORD BIG-REC, 9999800002 BYTES (X'25408D6C2'), 4 ITEMS, LINE 15\n"
      "LEVEL NAME                        START        END       SIZE      TOTAL     OFFSET       HEX USAGE          PICTURE     OCCURS SLACK REDEFINES     SOURCE\n"
      "01 BIG-REC                            1 9999800002 9999800002                     0         0 DISPLAY                                               15\n"
      "  05 BIG                              1 9999800001      99999 9999800001          0         0 DISPLAY                     99999                     16\n"
      "    10 BIG-PART                       1      99999      99999                     0         0 DISPLAY        X(99999)                               17\n"
      "  05 AFTER                   9999800002 9999800002          1            9999800001 25408D6C1 DISPLAY        X                                      18\n";
  EXPECT_EQ(listing, expected);
  const auto records = listingItemLines(listing);
  ASSERT_EQ(records.size(), 2u);
  for (const auto& f : records[0]) EXPECT_LE(f.back().size(), qm::layout::kListingWidth) << f.back();
}

TEST(Listing, RecordHeaderWithNotesAndSourcesInOtherFiles) {
  const std::vector<std::string> files = {"PROG.CBL", "CVACT01Y.cpy", "lib/CUSTOMER-RECORD.cpy"};
  qm::layout::RecordView v = viewOf({{"01", "CUST-REC", -1, 1, 12},
                                     {"05", "CUST-ID", 0, 1, 4},
                                     {"05", "CUST-NAME", 0, 5, 8}},
                                    &files, 1);
  v.items[2].file = 2;
  v.items[2].line = 1234;
  qm::layout::RecordNotes notes;
  notes.add("PROG.CBL", 12, "COPYBOOK CUSTADDR NOT FOUND");
  notes.add("", 0, "AN ENTRY WAS CUT");
  v.notes = &notes;
  std::string out;
  qm::layout::appendRecordListing(v, out);
  EXPECT_EQ(out,
            "\n"
            "RECORD CUST-REC, 12 BYTES (X'C'), 3 ITEMS, CVACT01Y.cpy LINE 10, INCOMPLETE\n"
            "  NOTE: COPYBOOK CUSTADDR NOT FOUND (PROG.CBL LINE 12)\n"
            "  NOTE: AN ENTRY WAS CUT\n"
            "LEVEL NAME                   START   END  SIZE TOTAL OFFSET  HEX USAGE          PICTURE     OCCURS SLACK REDEFINES     SOURCE\n"
            // A copybook's name without its extension when the whole does not fit, else cut
            // at the front: the line number stays.
            "01 CUST-REC                      1    12    12            0    0 DISPLAY                                               CVACT01Y:10\n"
            "  05 CUST-ID                     1     4     4            0    0 DISPLAY                                               CVACT01Y:11\n"
            "  05 CUST-NAME                   5    12     8            4    4 DISPLAY                                               ~-RECORD:1234\n");
}

TEST(Listing, TheStructuresNotesReachTheListingAndThePage) {
  MemoryRun m;
  m.options.listingFile = "T.LST";
  m.options.htmlFile = "T.html";
  qm::Run& run = m.start();
  qm::layout::LayoutOptions options;
  options.start(run.layoutContext);
  auto table = tableOf({Item(1, "REC"), Item(5, "A", 'C', 4)});
  const std::string words[] = {"01", "REC", "05", "A", "PIC", "X(4)"};
  char fields[6][30];
  const char* w[6];
  for (int i = 0; i < 6; ++i) {
    qm::putText(fields[i], 30, words[i]);
    w[i] = fields[i];
  }
  qm::layout::RecordNotes notes;
  options.added(run.layoutContext, notes, 0, w, 2);
  options.added(run.layoutContext, notes, 1, w + 2, 4);
  options.apply(*table, qm::layout::layOutValues(*table));
  notes.add("T.CBL", 3, "COPYBOOK X NOT FOUND");
  options.exportStructure(run.layoutContext, *table, notes);
  notes.clear();
  options.exportStructure(run.layoutContext, *table, notes);  // the same structure again, now without notes
  options.finish(run.layoutContext);

  const std::string& listing = m.memory.files["T.LST"];
  EXPECT_NE(listing.find("RECORD REC, 4 BYTES (X'4'), 2 ITEMS, INCOMPLETE\n"
                         "  NOTE: COPYBOOK X NOT FOUND (T.CBL LINE 3)\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("RECORD REC, 4 BYTES (X'4'), 2 ITEMS\n"), std::string::npos) << listing;
  const std::string& page = m.memory.files["T.html"];
  EXPECT_NE(page.find("data-complete=\"no\">\n<h2><span class=\"level\">01</span> REC <span "
                      "class=\"size\">4 bytes</span> <span class=\"hex\">X'4'</span> <span "
                      "class=\"badge\">INCOMPLETE</span></h2>"),
            std::string::npos);
  EXPECT_NE(page.find("<ul class=\"notes\"><li data-file=\"T.CBL\" data-line=\"3\">COPYBOOK X NOT FOUND "
                      "<span class=\"where\">(T.CBL line 3)</span></li></ul>"),
            std::string::npos);
  EXPECT_NE(page.find("data-complete=\"yes\""), std::string::npos);
}

TEST(Listing, ToStandardOutputAfterEachRecordsSizeLine) {
  const Files files = {{"STRTABLE.TXT", strtable()}, {"DATES.CBL", projectFile("examples/DATES.CBL")}};
  RunResult plain = runBinary({"DATES.CBL"}, files);
  RunResult toFile = runBinary({"--listing", "D.LST", "DATES.CBL"}, files);
  RunResult toConsole = runBinary({"--listing", "-", "DATES.CBL"}, files);
  ASSERT_EQ(toConsole.exitCode, 0);
  EXPECT_EQ(toConsole.files, plain.files);
  // The console is the plain console with the title after the prompt's answer and each
  // record's listing after its size line.
  const std::string& listing = toFile.files["D.LST"];
  std::vector<std::string> parts;  // the title line, then each record from its blank line
  for (std::size_t at = 0; at < listing.size();) {
    std::size_t next = listing.find("\n\nRECORD ", at);
    next = next == std::string::npos ? listing.size() : next + 1;
    parts.push_back(listing.substr(at, next - at));
    at = next;
  }
  ASSERT_EQ(parts.size(), 3u);
  std::string expected = plain.console;
  std::size_t at = expected.find("DATES.CBL\n") + 10;
  expected.insert(at, parts[0]);
  at += parts[0].size();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    at = expected.find('\n', expected.find("size is", at)) + 1;
    expected.insert(at, parts[i]);
    at += parts[i].size();
  }
  EXPECT_EQ(toConsole.console, expected);
}

TEST(Listing, NothingElseChangesWithTheListingAndThePage) {
  for (const char* example : {"ACCOUNT.CBL", "DATES.CBL", "ORDERS.CBL", "PAYROLL.CBL", "SYNCBIN.CBL", "CUSTOMER.CBL"}) {
    for (const char* rules : {"classic", "mf", "ibm"}) {
      qm::RunOptions o;
      o.source = example;
      o.rules = rules;
      o.jsonFile = "T.json";
      o.csvFile = "T.csv";
      const Files files = {{"STRTABLE.TXT", strtable()}, {example, projectFile(std::string("examples/") + example)}};
      RunResult without = runInProcess(o, files);
      o.listingFile = "T.LST";
      o.htmlFile = "T.html";
      RunResult with = runInProcess(o, files);
      EXPECT_EQ(with.console, without.console) << example << " " << rules;
      EXPECT_EQ(with.exitCode, without.exitCode) << example << " " << rules;
      for (const char* f : {"RECTABLE.DAT", "T.json", "T.csv"})
        EXPECT_EQ(with.files[f], without.files[f]) << example << " " << rules << " " << f;
      EXPECT_FALSE(with.files["T.LST"].empty());
      EXPECT_NE(with.files["T.html"].find("</html>"), std::string::npos);
    }
  }
}

TEST(Listing, AnOutputThatCannotBeWrittenIsError030) {
  for (const char* option : {"--listing", "--html"}) {
    RunResult r = runBinary({option, "no-such-folder/OUT", "T.CBL"},
                            {{"STRTABLE.TXT", strtable()}, {"T.CBL", program({"01 R PIC X."})}});
    EXPECT_EQ(r.exitCode, 30) << option;
    EXPECT_NE(r.console.find("Cannot write file no-such-folder/OUT\nRun time error number: 030\n"),
              std::string::npos)
        << option << r.console;
  }
}

TEST(Listing, ARunWithoutRecordsSaysSo) {
  RunResult r = runWithViews(program({"77 X PIC 9."}));
  EXPECT_EQ(r.files["T.LST"], "RECORD LAYOUT LISTING OF T.CBL, RULES classic\nNO RECORD LAID OUT\n");
  EXPECT_NE(r.files["T.html"].find("No record was laid out."), std::string::npos);
}

}  // namespace
