// SRCHOOK on hand-built hook-table batches: the layout rules, full stops, continuation.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "output/hook_table.h"
#include "hooks/srchook.h"

namespace {

struct Item {
  char type;
  std::string text;
  std::uint32_t column = 0;
  std::uint32_t indent = 0;
  std::uint32_t size = 0xFFFFFFFF;  // the text's length unless given
  char subtype = ' ';
};

Item w(const std::string& t, std::uint32_t indent = 0) { return {'W', t, 0, indent}; }
Item verb(const std::string& t, std::uint32_t indent = 0) {
  return {'W', t, 0, indent, 0xFFFFFFFF, 'V'};
}
Item sp() { return {' ', " "}; }
Item lit(const std::string& t) { return {'L', t}; }

// Runs SRCHOOK alone on batches built by hand; REFORMAT.CBL is read from memory.
class HookRun {
 public:
  HookRun() : files_(&mem_), console_(in_, out_, false) {
    run_ = std::make_unique<qm::Run>(options_, console_, files_);
  }

  // One call with the items as entries 1..n. `closing` is the item current in the main
  // module when the batch is delivered ('.' for a full stop).
  void batch(const std::vector<Item>& items, char closing = '.') {
    qm::HookTable& t = table_;
    t.setEntryCount(static_cast<std::uint32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
      qm::SourceItem s;
      const Item& it = items[i];
      s.setText(it.text);
      s.size = it.size == 0xFFFFFFFF ? static_cast<std::uint32_t>(it.text.size()) : it.size;
      s.inputColumn = 0;
      s.outputColumn = it.column;
      s.indent = it.indent;
      s.type = it.type;
      s.subtype = it.subtype;
      qm::hookentry::fromItem(s, t.entry(i + 1));
    }
    run_->item.type = closing;
    call();
  }
  void endSignal(bool batchOpen) {
    if (batchOpen) {
      table_.setEntryCount(0);
      table_.entry(1)[qm::hookentry::kType] = '$';
      call();
    }
    table_.setEntryCount(1);
    table_.entry(1)[qm::hookentry::kType] = '$';
    call();
  }
  void setLimit(std::uint32_t n) { table_.setBatchLimit(n); }
  std::string output() {
    run_->srchook.reset();  // flushes and closes
    return mem_.files["REFORMAT.CBL"];
  }
  std::string console() const { return out_.str(); }
  bool fileExists() const { return mem_.files.count("REFORMAT.CBL") != 0; }

 private:
  void call() {
    void* params[] = {table_.bytes};
    EXPECT_EQ(qm::srcHookModule(run_->srchook.get(), params, 1), 0);
  }
  qm::MemoryFiles mem_;
  qm::FileSystem files_;
  std::istringstream in_;
  std::ostringstream out_;
  qm::Console console_;
  qm::RunOptions options_;
  qm::HookTable table_;
  std::unique_ptr<qm::Run> run_;
};

std::string col(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace

TEST(SrcHook, FileIsCreatedAtTheFirstCall) {
  HookRun h;
  EXPECT_FALSE(h.fileExists());
  h.endSignal(false);
  EXPECT_TRUE(h.fileExists());
  EXPECT_EQ(h.output(), "");
}

// Batches in, REFORMAT.CBL out: one row per layout rule. Every line keeps to column 72.
TEST(SrcHook, BatchesAreWrittenByTheLayoutRules) {
  struct Batch {
    std::vector<Item> items;
    char closing = '.';
  };
  struct Case {
    const char* what;
    std::vector<Batch> batches;
    std::vector<std::string> expected;
    std::uint32_t limit = 0;  // the batch limit, when not the table's own
    bool openAtEnd = false;   // the input ends inside a batch
  };
  const std::string filler(56, 'A');
  const std::string word61(61, 'B');  // columns 12-72
  std::string body;
  for (int i = 0; i < 7; ++i) body += "ABCDEFGHI ";  // 70 characters
  const std::string literal72 = "\"" + body + "\"";
  // The break falls between the two halves of a doubled quotation mark, and after spaces.
  const std::string doubled = "\"" + std::string(59, 'X') + "\"\"" + std::string(10, 'Y') + "\"";
  const std::string spaced = "'" + std::string(58, 'Z') + "   " + std::string(10, 'Q') + "'";
  const std::string word70(70, '9');
  std::string comment = "* A COMMENT";
  comment.resize(68, ' ');
  comment[67] = 'Z';  // position 74 of the line: beyond the comment's 66 characters
  std::vector<Item> words;
  for (int i = 0; i < 12; ++i) {
    words.push_back(w("WORD-" + std::to_string(10 + i), 3));
    words.push_back(sp());
  }
  const std::vector<Case> cases = {
      {"separators give single spaces; trailing separators do not come before the full stop, "
       "which ends the line at column 12 plus the indent",
       {{{sp(), w("MOVE"), sp(), w("A"), sp(), w("TO"), sp(), w("B")}},
        {{sp(), w("MOVE", 3), sp(), w("C", 3), sp()}}},
       {col(12, "MOVE A TO B."), col(15, "MOVE C.")}},
      {"the indent places the first item of a line",
       {{{{'X', "IF"}, w("IF"), sp(), w("A"), {'X', "A"}, w("MOVE", 3), sp(), w("B", 3)}}},
       {col(12, "IF A"), col(15, "MOVE B.")}},
      {"the end of input closes a batch without a full stop",
       {{{sp(), w("STOP"), sp(), w("RUN")}}, {{sp(), w("DISPLAY"), sp(), lit("'X'")}, '$'}},
       {col(12, "STOP RUN."), col(12, "DISPLAY 'X'")}, 0, true},
      {"a full batch is a slice: the sentence goes on, unless a full stop closes it",
       {{{w("A"), sp(), w("B")}, 'W'}, {{sp(), w("C"), sp()}, '.'}, {{w("D")}}},
       {col(12, "A B C."), col(12, "D.")}, 3},
      {"area-A items and their line-break copies; an area-A word without a column stays in area A",
       {{{{'X', "PROCEDURE"}, {'P', "PROCEDURE", 8}, sp(), w("DIVISION")}},
        {{sp(), {'X', "MAIN-PARA"}, {'P', "MAIN-PARA", 8}}},
        {{sp(), w("DISPLAY"), sp(), lit("\"HI\"")}},
        {{sp(), {'P', "NEXT-PARA"}}}},
       {col(8, "PROCEDURE DIVISION."), col(8, "MAIN-PARA."), col(12, "DISPLAY \"HI\"."),
        col(8, "NEXT-PARA.")}},
      {"comment lines are written whole from column 7 and end the line they interrupt; a blank "
       "line the reader made a comment is blank again",
       {{{sp(), w("MOVE"), sp(), w("A"), {'X', "A"}, {'*', comment, 7, 0, 66}, sp(), w("TO"), sp(),
          w("B"), {'*', "/", 7, 0, 66}, {'X', "B"}, {'*', "*BLANK", 7, 0, 66}}}},
       {col(12, "MOVE A"), col(7, "* A COMMENT"), col(12, "TO B"), col(7, "/"), "", col(12, ".")}},
      {"after a comma the next item goes to column 20 of a new line",
       {{{sp(), w("GO"), sp(), w("TO"), sp(), w("A"), {',', ","}, {'X', ","}, {'T', "", 20, 0, 0},
          sp(), w("B"), {',', ","}, {'X', ","}, {'T', "", 20, 0, 0}, w("C"), sp(), w("DEPENDING"),
          sp(), w("ON"), sp(), w("I")}}},
       {col(12, "GO TO A,"), col(20, "B,"), col(20, "C DEPENDING ON I.")}},
      {"an output column starts the item, or a new line; columns outside 8-72 are no columns",
       {{{sp(), w("A"), {'W', "B", 30}, sp(), w("C"), {'W', "D", 20}, sp(), {'W', "E", 7}, sp(),
          {'W', "F", 90}}}},
       {col(12, "A") + std::string(17, ' ') + "B C", col(20, "D E F.")}},
      {"long lines break between items at column 72",
       {{words}},
       {col(15, "WORD-10 WORD-11 WORD-12 WORD-13 WORD-14 WORD-15 WORD-16"),
        col(15, "WORD-17 WORD-18 WORD-19 WORD-20 WORD-21.")}},
      {"glued items move together (X\"41\" is two items, A(1) four)",
       {{{sp(), w(filler), sp(), w("X"), lit("\"41\""), sp(), w("B"), {'(', "("}, w("1"),
          {')', ")"}}}},
       {col(12, filler), col(12, "X\"41\" B(1).")}},
      {"a full stop that does not fit goes on the next line",
       {{{sp(), w(word61), sp()}}, {{sp(), w(word61)}}},
       {col(12, word61), col(12, "."), col(12, word61), col(12, ".")}},
      {"a literal too long for the room is continued: '-' and the quotation mark in area B",
       {{{sp(), w("DISPLAY"), sp(), lit(literal72), sp(), w("UPON"), sp(), w("CONSOLE")}}},
       {col(12, "DISPLAY ") + literal72.substr(0, 53),
        "      -    \"" + literal72.substr(53) + " UPON CONSOLE."}},
      {"a continuation keeps doubled quotation marks; spaces at the end of the first part are "
       "trimmed (the record reads back padded)",
       {{{sp(), lit(doubled)}}, {{sp(), lit(spaced)}}},
       {col(12, doubled.substr(0, 61)), "      -    \"" + doubled.substr(61) + ".",
        col(12, spaced.substr(0, 59)), "      -    '" + spaced.substr(61) + "."}},
      {"a long word is continued without a quotation mark",
       {{{sp(), w("VALUE"), sp(), w(word70)}}},
       {col(12, "VALUE"), col(12, word70.substr(0, 61)), "      -    " + word70.substr(61) + "."}},
      {"a deep indent stops at column 60",
       {{{{'X', ""}, w("MOVE", 90), sp(), w("A", 90)}}},
       {col(60, "MOVE A.")}},
      {"verbs, ELSE and WHEN start lines at their indent",
       {{{sp(), verb("IF"), sp(), w("A", 3), sp(), verb("MOVE", 3), sp(), w("B", 3), sp(),
          w("TO", 3), sp(), w("C", 3), sp(), w("ELSE"), sp(), verb("DISPLAY", 3), sp(), lit("'N'"),
          sp(), w("END-IF")}}},
       {col(12, "IF A"), col(15, "MOVE B TO C"), col(12, "ELSE"), col(15, "DISPLAY 'N' END-IF.")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HookRun h;
    if (c.limit != 0) h.setLimit(c.limit);
    for (const Batch& b : c.batches) h.batch(b.items, b.closing);
    h.endSignal(c.openAtEnd);
    const std::string out = h.output();
    EXPECT_EQ(out, join(c.expected));
    for (std::size_t p = 0, e; (e = out.find('\n', p)) != std::string::npos; p = e + 1)
      EXPECT_LE(e - p, 72u);
  }
}

TEST(SrcHook, ItemCutTo80IsReportedNotSilentlyWritten) {
  HookRun h;
  std::string literal = "\"" + std::string(79, 'L');  // the first 80 of 120 characters
  h.batch({sp(), w("DISPLAY"), sp(), {'L', literal, 0, 0, 120}});
  h.batch({{'X', ""}, {'*', "* NEXT", 7, 0, 66}, sp(), w("ADD"), sp(),
           lit("'" + std::string(90, 'M')), sp(), w("X")});
  h.endSignal(false);
  EXPECT_EQ(h.console(),
            "SRCHOOK: ITEM OF 120 CHARACTERS CUT TO 80, REFORMAT.CBL LINE 1: \"" +
                std::string(29, 'L') + "\n" +
                "SRCHOOK: ITEM OF 91 CHARACTERS CUT TO 80, REFORMAT.CBL LINE 4: '" +
                std::string(29, 'M') + "\n");
  // The literal is closed, so that the damage stays inside it.
  std::string cut = literal + "\"";
  EXPECT_EQ(h.output(), join({col(12, "DISPLAY ") + cut.substr(0, 53),
                              "      -    \"" + cut.substr(53) + ".", col(7, "* NEXT"),
                              col(12, "ADD '") + std::string(56, 'M'),
                              "      -    '" + std::string(23, 'M') + "' X."}));
}


TEST(SrcHook, DestructionFlushesTheLastLine) {
  HookRun h;
  h.batch({sp(), w("GOBACK")});
  EXPECT_EQ(h.output(), join({col(12, "GOBACK.")}));
}


TEST(SrcHook, AnyBatchGivesBoundedLines) {
  // Items of every type with texts, sizes, columns and indents of any value: SRCHOOK keeps
  // to its columns and never writes past its line.
  const char types[] = {'W', 'P', 'L', ' ', ' ', 'X', '*', 'T', '(', ')', ',', '.', '$', 'Q'};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  HookRun h;
  for (int call = 0; call < 300; ++call) {
    std::vector<Item> items;
    std::size_t count = 1 + next(40);
    for (std::size_t i = 0; i < count; ++i) {
      Item it{types[next(sizeof types)], ""};
      std::size_t length = next(4) == 0 ? next(81) : next(12);
      for (std::size_t k = 0; k < length; ++k) it.text += "AB \"'-.9"[next(8)];
      if (it.type == 'L' && !it.text.empty()) it.text[0] = next(2) ? '"' : '\'';
      it.column = next(3) == 0 ? next(100) : 0;
      it.indent = next(5) == 0 ? next(0x202021) : next(30);
      it.size = next(6) == 0 ? next(0x202021) : static_cast<std::uint32_t>(it.text.size());
      items.push_back(it);
    }
    if (next(20) == 0) h.setLimit(static_cast<std::uint32_t>(count));
    h.batch(items, next(3) ? '.' : 'W');
  }
  h.endSignal(true);
  std::string out = h.output();
  std::size_t start = 0;
  int number = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = out.substr(start, end - start);
    ++number;
    EXPECT_LE(line.size(), 72u) << "line " << number << ": " << line;
    EXPECT_EQ(line.substr(0, 6).find_first_not_of(' '), std::string::npos) << line;
  }
  EXPECT_EQ(start, out.size());
  EXPECT_GT(number, 100);
}

TEST(SrcHook, GluedRunLongerThanItsBufferIsContinuedWhole) {
  HookRun h;
  std::vector<Item> parens(500, Item{'(', "("});
  for (int i = 0; i < 5; ++i) h.batch(parens, '(');  // full slices of one sentence
  parens.resize(499);
  parens.push_back({')', ")"});
  h.batch(parens);
  h.endSignal(false);
  std::string out = h.output();
  std::size_t lines = 0, opened = 0;
  for (std::size_t p = 0, e; (e = out.find('\n', p)) != std::string::npos; p = e + 1, ++lines) {
    std::string line = out.substr(p, e - p);
    ASSERT_LE(line.size(), 72u);
    if (lines > 0) {
      EXPECT_EQ(line.substr(0, 11), "      -    ") << line;
    }
    for (char c : line) opened += c == '(';
  }
  EXPECT_EQ(opened, 2999u);
  EXPECT_EQ(out.substr(out.size() - 5), "(().\n");
  EXPECT_EQ(lines, (3000 + 1 + 60) / 61u);  // 61 characters to a line, columns 12-72
}
