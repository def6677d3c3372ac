#include "scan/copy_expander.h"

#include <algorithm>
#include <cstring>

#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/run_notes.h"
#include "scan/source_reader.h"
#include "scan/source_stages.h"

namespace qm {

namespace fixed {

namespace {

// A literal's contents: without its quotes, doubled quotes made single.
std::string literalContents(std::string_view literal) {
  std::string out;
  if (literal.empty()) return out;
  char q = literal[0];
  std::size_t end = literal.size();
  if (end >= 2 && literal[end - 1] == q) --end;
  for (std::size_t i = 1; i < end; ++i) {
    out.push_back(literal[i]);
    if (literal[i] == q && i + 1 < end && literal[i + 1] == q) ++i;
  }
  return out;
}

// A text-name or library-name: a word, or a literal's contents.
bool nameAt(const WindowWords& w, std::size_t k, std::string& out, bool* literal) {
  if (w.kind(k) == WordKind::Word) {
    out.assign(w.text(k));
  } else if (w.kind(k) == WordKind::Literal) {
    out = literalContents(w.text(k));
    if (literal) *literal = true;
  } else {
    return false;
  }
  return !out.empty();
}

}  // namespace

void CopyStatement::clear() {
  name.clear();
  literalName = false;
  library.clear();
  suppress = false;
  include = false;
  replacing.clear();
  endWord = 0;
}

ParseResult parseCopyStatement(const WindowWords& w, std::size_t first, CopyStatement& st) {
  const std::size_t n = w.size();
  std::size_t k = first + 1;
  if (k >= n) return ParseResult::Incomplete;
  if (!nameAt(w, k++, st.name, &st.literalName)) return ParseResult::Invalid;
  if (k >= n) return ParseResult::Incomplete;
  if (w.isKeyword(k, "OF") || w.isKeyword(k, "IN")) {
    if (++k >= n) return ParseResult::Incomplete;
    if (!nameAt(w, k++, st.library, nullptr)) return ParseResult::Invalid;
  }
  if (w.isKeyword(k, "SUPPRESS")) {
    st.suppress = true;
    ++k;
    if (w.isKeyword(k, "PRINTING")) ++k;
  }
  if (w.isKeyword(k, "REPLACING")) {
    ++k;
    const ParseResult r = st.replacing.parsePairs(w, k);
    if (r != ParseResult::Complete) return r;
  }
  if (k >= n) return ParseResult::Incomplete;
  if (w.kind(k) != WordKind::Period) return ParseResult::Invalid;
  st.endWord = k;
  return ParseResult::Complete;
}

ParseResult parseIncludeStatement(const WindowWords& w, std::size_t first, bool atEnd,
                                  CopyStatement& st) {
  const std::size_t n = w.size();
  st.include = true;
  std::size_t k = first + 3;  // after EXEC SQL INCLUDE
  if (k >= n) return ParseResult::Incomplete;
  if (!nameAt(w, k++, st.name, &st.literalName)) return ParseResult::Invalid;
  if (k >= n) return ParseResult::Incomplete;
  if (!w.isKeyword(k, "END-EXEC")) return ParseResult::Invalid;
  st.endWord = k++;
  // The full stop that may follow END-EXEC belongs to the statement.
  if (k >= n) return atEnd ? ParseResult::Complete : ParseResult::Incomplete;
  if (w.kind(k) == WordKind::Period) st.endWord = k;
  return ParseResult::Complete;
}

unsigned firstTabOverflowLine(std::string_view bytes) {
  return static_cast<unsigned>(TabCheck::firstOverflowLine(bytes));
}

}  // namespace fixed

using namespace fixed;

namespace {

// The SQLCA that EXEC SQL INCLUDE SQLCA END-EXEC gives when no member of that name is found:
// the standard layout of 136 bytes, as IBM Db2 12 for z/OS, SQL Reference, "The included
// SQLCA" (SSEPEK_12.0.0/sqlref/src/tpc/db2z_theincludedsqlca.html) declares it for COBOL.
// Db2 declares the binary fields COMP-5; they are COMP here, which every rule set sizes
// alike for these digit counts (4 bytes for S9(9), 2 for S9(4)).
constexpr const char* kSqlca[] = {
    "       01  SQLCA.",
    "           05  SQLCAID                PIC X(8).",
    "           05  SQLCABC                PIC S9(9) COMP.",
    "           05  SQLCODE                PIC S9(9) COMP.",
    "           05  SQLERRM.",
    "               49  SQLERRML           PIC S9(4) COMP.",
    "               49  SQLERRMC           PIC X(70).",
    "           05  SQLERRP                PIC X(8).",
    "           05  SQLERRD                OCCURS 6 TIMES PIC S9(9) COMP.",
    "           05  SQLWARN.",
    "               10  SQLWARN0           PIC X.",
    "               10  SQLWARN1           PIC X.",
    "               10  SQLWARN2           PIC X.",
    "               10  SQLWARN3           PIC X.",
    "               10  SQLWARN4           PIC X.",
    "               10  SQLWARN5           PIC X.",
    "               10  SQLWARN6           PIC X.",
    "               10  SQLWARN7           PIC X.",
    "           05  SQLEXT.",
    "               10  SQLWARN8           PIC X.",
    "               10  SQLWARN9           PIC X.",
    "               10  SQLWARNA           PIC X.",
    "               10  SQLSTATE           PIC X(5).",
};

}  // namespace

// One file being expanded: the source, or a copybook open inside it.
struct CopyExpander::Frame final : InputFile::BlockObserver {
  explicit Frame(LinePool& pool) : replacer(pool) {}

  // The tab check of a file read as a stream, as its blocks come.
  void block(const char* bytes, std::size_t n, unsigned long long offset) override {
    if (tabsTold) return;
    tabs.feed(bytes, n, offset);
    if (tabs.found()) {
      tabsTold = true;
      owner->tellTabs(path, in->lineAt(tabs.foundAt()));
    }
  }

  CopyExpander* owner = nullptr;
  InputFile* in = nullptr;  // a file read as a stream
  InputFile file;           // ... the copybook's own
  std::shared_ptr<const PreparedBook> book;  // or its prepared text
  std::size_t nextLine = 0;
  bool copybook = false;
  bool builtIn = false;  // the standard SQLCA: its records take the INCLUDE's origin
  Origin builtInOrigin;
  std::string path;  // as the console names it
  std::string key;   // one spelling per file (the cycle check)
  std::uint32_t fileIndex = 0;
  std::uint32_t records = 0;  // records read from the file so far
  // The look-ahead record, and the one after it when lane() has read it: two buffers that
  // change places.
  Record ahead[2]{};
  unsigned first = 0;
  bool haveLookAhead = false;
  bool havePending = false;
  bool mayHold = false;  // the look-ahead record is known to hold a statement word
  Record& lookAhead() { return ahead[first]; }
  Record& pending() { return ahead[first ^ 1]; }
  std::vector<TextLine*> window;  // lines read and not yet handed on (few)
  std::size_t cursor = 0;        // the next word of window[0] to look at
  Replacer replacer;             // its REPLACING, when it has one
  bool replacing = false;
  // A plain copybook's REPLACING matched for the first time with these patterns: its edits
  // are noted, for the next COPY of it with the same patterns.
  bool recording = false;
  bool matched = false;  // its lines are matched by its own REPLACING or an enclosing one
  // A replayed plain copybook whose edits each lie within one line: its lines are written
  // here, the edits made, without the replacer.
  const std::vector<RecordedEdit>* lanes = nullptr;
  std::size_t laneEdit = 0;
  std::vector<RecordedEdit> recorded;
  LineSink* out = nullptr;  // where its lines go
  TabCheck tabs;
  bool tabsTold = false;
};

CopyExpander::CopyExpander(const FrontOptions& options, Console& console, FileSystem& files,
                           RunNotes& notes, SourceReader& reader, SourceStages& stages)
    : options_(options),
      console_(console),
      files_(files),
      notes_(notes),
      reader_(reader),
      stages_(stages),
      replace_(pool_) {}

CopyExpander::~CopyExpander() = default;

void CopyExpander::start(bool expand) {
  expand_ = expand;
  started_ = true;
  sourceName_ = reader_.file().name();
  library_ = std::make_unique<CopybookLibrary>(files_, options_.copyPath,
                                               options_.copyExtensions);
  library_->setCaching(options_.fastPath);
  replace_.setOutput(this);
  replace_.watchReplaceStatements(this);
  Frame& s = pushFrame();
  s.in = &reader_.file();
  s.path = sourceName_;
  s.key = library_->keyOf(sourceName_);
  s.fileIndex = stages_.fileIndex(sourceName_);
  s.out = &replace_;
  depth_ = 1;
  // The tab check: a regular file is read through once first (in blocks), so that its
  // console line comes before anything is read; anything else as it is read.
  InputFile& in = reader_.file();
  if (!files_.memory() && in.regular()) {
    if (const unsigned long long line = TabCheck::firstOverflowLineOf(sourceName_)) {
      s.tabsTold = true;
      tellTabs(sourceName_, line);
    }
  } else {
    in.setObserver(&s);
  }
}

CopyExpander::Frame& CopyExpander::pushFrame() {
  if (frames_.size() <= depth_) frames_.push_back(std::make_unique<Frame>(pool_));
  Frame& f = *frames_[depth_];
  f.owner = this;
  f.in = nullptr;
  f.file.close();
  f.book.reset();
  f.nextLine = 0;
  f.copybook = depth_ > 0;
  f.builtIn = false;
  f.records = 0;
  f.haveLookAhead = false;
  f.havePending = false;
  f.mayHold = false;
  f.first = 0;
  f.window.clear();
  f.cursor = 0;
  f.replacing = false;
  f.recording = false;
  f.matched = false;
  f.lanes = nullptr;
  f.out = nullptr;
  f.tabs = TabCheck();
  f.tabsTold = false;
  return f;
}

bool CopyExpander::readRecord(char* record) {
  if (!started_) return false;
  if (next_ >= queue_.size()) {
    queue_.clear();
    origins_.clear();
    next_ = 0;
    if (ended_) return false;
    // The usual line goes straight to the record asked for.
    Frame& f = *frames_[depth_ - 1];
    if (f.lanes) {
      if (replayLine(f, record) == Replayed::Into) return true;
    } else if (f.window.empty() && f.out == &replace_ && options_.fastPath && replace_.idle() &&
               lane(f, record)) {
      return true;
    }
  }
  while (next_ >= queue_.size()) {
    queue_.clear();
    origins_.clear();
    next_ = 0;
    if (ended_) return false;
    step();
  }
  std::memcpy(record, queue_[next_].data(), kRecordSize);
  origin_ = origins_[next_];
  ++next_;
  return true;
}

std::size_t CopyExpander::heldRecords() const {
  std::size_t n = replace_.heldRecords() + (queue_.size() - next_);
  for (std::size_t i = 0; i < depth_; ++i) {
    const Frame& f = *frames_[i];
    for (const TextLine* line : f.window) n += line->records.size();
    if (f.replacing) n += f.replacer.heldRecords();
  }
  return n;
}

void CopyExpander::step() {
  if (depth_ == 0) {
    ended_ = true;
    return;
  }
  stepFrame(*frames_[depth_ - 1]);
}

// One step of the innermost open file: a line passed on, a statement expanded (its
// copybook opened), or the file's end.
void CopyExpander::stepFrame(Frame& f) {
  if (f.lanes) {
    if (replayLine(f, nullptr) == Replayed::End) endFrame();
    return;
  }
  if (f.window.empty()) {
    if (f.out == &replace_ && options_.fastPath && replace_.idle() && lane(f, nullptr)) return;
    TextLine* line = readLine(f);
    if (!line) {
      endFrame();
      return;
    }
    if (passes(*line)) {
      f.out->put(line);
      return;
    }
    f.window.push_back(line);
    f.cursor = 0;
  }
  std::size_t word = 0;
  bool include = false;
  if (!findStatement(f, word, include)) {
    TextLine* line = f.window.front();
    f.window.erase(f.window.begin());
    f.cursor = 0;
    f.out->put(line);
    return;
  }
  statement_.clear();
  const unsigned line = f.window[0]->origin.line;
  if (!gather(f, word, include)) {
    const std::string reason = include ? "EXEC SQL INCLUDE NOT UNDERSTOOD" : "COPY STATEMENT NOT UNDERSTOOD";
    unexpanded(f, statement_, line, reason);
    f.cursor = word + 1;  // what follows the word is looked at again
    return;
  }
  expand(f, word, line);
}

// The usual line, where nothing stands between the frame and the reader (no REPLACING, no
// REPLACE in force): a line of one record that holds no statement word goes to the reader
// as it stands, without a line made of it. False, with nothing consumed that readLine()
// does not take over, for any other.
bool CopyExpander::lane(Frame& f, char* into) {
  // Out to `into` when given (one record), else to the queue.
  const auto out = [&](const Record& r, Origin o) {
    if (into) {
      std::memcpy(into, r.data(), kRecordSize);
      origin_ = o;
    } else {
      queue_.push_back(r);
      origins_.push_back(o);
    }
  };
  if (f.book) {
    if (f.nextLine >= f.book->lines.size()) return false;
    const PreparedBook::Line& l = f.book->lines[f.nextLine];
    if ((l.mayHold && !l.comment) || (into && l.recordCount != 1)) return false;
    ++f.nextLine;
    for (std::uint32_t i = 0; i < l.recordCount; ++i)
      out(f.book->records[l.firstRecord + i], f.builtIn ? f.builtInOrigin : Origin{f.fileIndex, l.firstRecord + 1 + i});
    if (f.copybook) expanded_ += l.recordCount;
    return true;
  }
  if (f.havePending) return false;  // a continued line, for readLine()
  if (!f.haveLookAhead) {
    if (!f.in->read(f.lookAhead().data(), kRecordSize)) return false;
    ++f.records;
    f.haveLookAhead = true;
  }
  if (recordMayHoldStatement(f.lookAhead().data())) {
    f.mayHold = true;  // for readLine(), which takes the line over
    return false;
  }
  const Origin origin{f.fileIndex, f.records};  // the line's record
  if (!f.in->read(f.pending().data(), kRecordSize)) {
    // The last line of the file.
    out(f.lookAhead(), origin);
    f.haveLookAhead = false;
  } else if (f.pending()[kIndicatorColumn - 1] == '-') {
    f.havePending = true;  // a continuation: the line is read as any other
    return false;
  } else {
    out(f.lookAhead(), origin);
    f.first ^= 1;  // the record read is the look-ahead now
    ++f.records;
  }
  if (f.copybook) ++expanded_;
  return true;
}

// The next line of a replayed copybook in its lane: as it stands, or with its edits made
// (the REPLACE stage takes it when one may now stand in it, or when it holds lines);
// false at the copybook's end.
CopyExpander::Replayed CopyExpander::replayLine(Frame& f, char* into) {
  const PreparedBook& b = *f.book;
  if (f.nextLine >= b.lines.size()) return Replayed::End;
  const auto k = static_cast<std::uint32_t>(f.nextLine++);
  const PreparedBook::Line& l = b.lines[k];
  const std::vector<RecordedEdit>& edits = *f.lanes;
  expanded_ += l.recordCount;
  const Origin origin{f.fileIndex, l.firstRecord + 1};
  if (f.laneEdit >= edits.size() || edits[f.laneEdit].startLine != k || l.comment) {
    if (replace_.idle() && into && l.recordCount == 1) {
      std::memcpy(into, b.records[l.firstRecord].data(), kRecordSize);
      origin_ = origin;
      return Replayed::Into;
    }
    if (replace_.idle()) {
      queue_.insert(queue_.end(), b.records.begin() + l.firstRecord, b.records.begin() + l.firstRecord + l.recordCount);
      for (std::uint32_t i = 0; i < l.recordCount; ++i) origins_.push_back({origin.file, origin.line + i});
    } else {
      TextLine* line = pool_.take();
      line->records.assign(b.records.begin() + l.firstRecord, b.records.begin() + l.firstRecord + l.recordCount);
      line->setPrepared(std::string_view(b.text).substr(l.textAt, l.textSize), l.comment, nullptr, 0, l.mayHold);
      line->origin = origin;
      replace_.put(line);
    }
    return Replayed::Queued;
  }
  const std::string_view text = std::string_view(b.text).substr(l.textAt, l.textSize);
  const ReplacingRules& rules = f.replacer.rules();
  laneText_.clear();
  laneInserted_.clear();
  std::size_t pos = 0;
  for (; f.laneEdit < edits.size() && edits[f.laneEdit].startLine == k; ++f.laneEdit) {
    const RecordedEdit& e = edits[f.laneEdit];
    laneText_.append(text.data() + pos, e.startPos - pos);
    const std::string_view to = rules.to(rules.rules()[e.rule]);
    laneInserted_.push_back({laneText_.size(), to.size()});
    laneText_.append(to.data(), to.size());
    pos = e.endPos;
  }
  laneText_.append(text.data() + pos, text.size() - pos);
  bool free = true;  // no REPLACE where text was put in
  for (const auto& [at, size] : laneInserted_) free = free && !mayHoldReplaceAround(laneText_, at, size);
  if (free && replace_.idle()) {
    if (into && layOutOne(laneText_, b.records[l.firstRecord], into)) {
      origin_ = origin;
      return Replayed::Into;
    }
    const std::size_t before = queue_.size();
    layOut(laneText_, b.records[l.firstRecord], queue_);
    for (std::size_t i = before; i < queue_.size(); ++i) origins_.push_back(origin);
  } else {
    TextLine* line = pool_.take();
    line->records.assign(1, b.records[l.firstRecord]);
    line->origin = origin;
    line->setText(laneText_);
    if (free) line->setFreeOfReplace();
    replace_.put(line);
  }
  return Replayed::Queued;
}

// The next logical line of the file: a record and the continuation records after it.
TextLine* CopyExpander::readLine(Frame& f) {
  if (f.book) {
    if (f.nextLine >= f.book->lines.size()) return nullptr;
    const PreparedBook& b = *f.book;
    const PreparedBook::Line& l = b.lines[f.nextLine++];
    TextLine* line = pool_.take();
    line->records.assign(b.records.begin() + l.firstRecord, b.records.begin() + l.firstRecord + l.recordCount);
    // The words go with the line where they will be looked at (a REPLACING being matched
    // here or around it, a REPLACE in force); a line replayed or passed on needs none.
    const bool words = f.matched || !replace_.rules().empty();
    line->setPrepared(std::string_view(b.text).substr(l.textAt, l.textSize), l.comment,
                      words ? b.words.data() + l.firstWord : nullptr, l.wordCount, l.mayHold);
    line->origin = f.builtIn ? f.builtInOrigin : Origin{f.fileIndex, l.firstRecord + 1};
    if (f.copybook) expanded_ += l.recordCount;
    return line;
  }
  InputFile& in = *f.in;
  if (!f.haveLookAhead) {
    if (!in.read(f.lookAhead().data(), kRecordSize)) return nullptr;
    ++f.records;
  }
  TextLine* line = pool_.take();
  line->records.push_back(f.lookAhead());
  line->origin = Origin{f.fileIndex, f.records};
  const bool known = f.mayHold;  // lane() found a statement word in the record
  f.haveLookAhead = f.mayHold = false;
  for (;;) {
    if (f.havePending) {
      f.first ^= 1;  // read by lane() already
      f.havePending = false;
    } else if (!in.read(f.lookAhead().data(), kRecordSize)) {
      break;
    }
    ++f.records;
    if (f.lookAhead()[kIndicatorColumn - 1] != '-') {
      f.haveLookAhead = true;
      break;
    }
    line->records.push_back(f.lookAhead());
  }
  if (f.copybook) expanded_ += line->records.size();
  if (known && line->records.size() == 1) line->setMayHoldStatement();
  return line;
}

// A line that holds no statement word passes as it stands (with the fast paths off, only
// comment lines do, and every other line is cut into words and searched).
bool CopyExpander::passes(TextLine& line) const {
  if (!options_.fastPath) return line.comment();
  // (A comment line that holds such a word has no words: the search finds nothing in it.)
  return !line.mayHoldStatement();
}

// The next COPY or EXEC SQL INCLUDE in window[0] from the cursor on. The words after EXEC
// may be on the lines that follow, which are then read into the window.
bool CopyExpander::findStatement(Frame& f, std::size_t& word, bool& include) {
  if (!expand_) return false;
  TextLine& l = *f.window[0];
  const std::vector<TextWord>& w = l.words();
  for (std::size_t j = f.cursor; j < w.size(); ++j) {
    if (w[j].kind != WordKind::Word) continue;
    const std::string_view t = std::string_view(l.text()).substr(w[j].start, w[j].end - w[j].start);
    if (sameWord(t, "COPY")) {
      word = j;
      include = false;
      return true;
    }
    if (!sameWord(t, "EXEC")) continue;
    ww_.clear();
    ww_.add(l, j);
    std::size_t records = l.records.size();
    for (std::size_t i = 1; ww_.size() < 3; ++i) {
      if (i >= f.window.size()) {
        if (records >= kMaxStatementRecords) break;
        TextLine* more = readLine(f);
        if (!more) break;
        f.window.push_back(more);
      }
      records += f.window[i]->records.size();
      ww_.add(*f.window[i]);
    }
    if (ww_.isKeyword(1, "SQL") && ww_.isKeyword(2, "INCLUDE")) {
      word = j;
      include = true;
      return true;
    }
  }
  return false;
}

// Reads lines into the window until the statement that starts at word `first` of
// window[0] is complete (true, statement_ parsed, ww_ holding its words), or cannot be
// (at most kMaxStatementRecords records are looked at).
bool CopyExpander::gather(Frame& f, std::size_t first, bool include) {
  ww_.clear();
  ww_.add(*f.window[0], first);
  std::size_t records = f.window[0]->records.size();
  for (std::size_t i = 1; i < f.window.size(); ++i) {
    ww_.add(*f.window[i]);
    records += f.window[i]->records.size();
  }
  bool atEnd = false;
  for (;;) {
    statement_.clear();
    const ParseResult r = include ? parseIncludeStatement(ww_, 0, atEnd, statement_)
                                  : parseCopyStatement(ww_, 0, statement_);
    if (r != ParseResult::Incomplete) return r == ParseResult::Complete;
    if (atEnd) return false;
    // Read on: a line for an INCLUDE; for a COPY, up to a line with a full stop, the only
    // word it can end at.
    for (;;) {
      if (records >= kMaxStatementRecords) return false;
      TextLine* more = readLine(f);
      if (!more) {
        atEnd = true;
        break;
      }
      f.window.push_back(more);
      records += more->records.size();
      ww_.add(*more);
      if (include || std::any_of(more->words().begin(), more->words().end(),
                                 [](const TextWord& w) { return w.kind == WordKind::Period; }))
        break;
    }
  }
}

// A complete statement (statement_, its words in ww_, from word `first` of window[0]):
// its copybook is opened, and the statement's text gives way to it.
void CopyExpander::expand(Frame& f, std::size_t first, unsigned line) {
  CopyStatement& st = statement_;
  const std::size_t last = ww_.words[st.endWord].line;  // the window line that ends it
  const char* noun = st.include ? "SQL MEMBER " : "COPYBOOK ";
  const CopybookLibrary::Found& found =
      library_->find(st.name, st.literalName, st.library, f.path, sourceName_);
  const std::string& path = found.path;  // valid until the next find()
  const std::string& key = found.key;
  if (path.empty() && st.include && sameWord(st.name, "SQLCA")) {
    say("SQLCA NOT FOUND, THE STANDARD DB2 SQLCA OF 136 BYTES IS USED - INCLUDE AT LINE " +
        std::to_string(line) + " OF " + f.path);
    ++notes_.warnings;
  } else {
    std::string reason;
    if (path.empty())
      reason = noun + st.name + " NOT FOUND";
    else if (std::any_of(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(depth_),
                         [&](const std::unique_ptr<Frame>& g) { return g->key == key; }))
      reason = noun + st.name + " NOT EXPANDED, IT COPIES ITSELF";
    else if (depth_ > kMaxDepth)
      reason = noun + st.name + " NOT EXPANDED, COPY NESTED MORE THAN " + std::to_string(kMaxDepth) + " DEEP";
    else if (expanded_ >= kMaxExpandedRecords)
      reason = noun + st.name + " NOT EXPANDED, EXPANSION TOO LARGE";
    if (!reason.empty()) {
      unexpanded(f, st, line, reason);
      passOverStatement(f, last);
      return;
    }
  }
  Frame& child = pushFrame();
  if (path.empty()) {
    if (!sqlca_) {
      auto book = std::make_shared<PreparedBook>();
      for (const char* text : kSqlca) {
        Record r;
        r.fill(' ');
        std::memcpy(r.data(), text, std::strlen(text));
        book->records.push_back(r);
      }
      book->prepare();
      sqlca_ = std::move(book);
    }
    child.book = sqlca_;
    child.builtIn = true;
    child.builtInOrigin = f.window[0]->origin;
    child.path = f.path;
    child.key = "SQLCA";
  } else if (!open(child, path, key)) {
    unexpanded(f, st, line, noun + st.name + " CANNOT BE READ");
    passOverStatement(f, last);
    return;
  }
  child.replacing = !st.replacing.empty();
  if (child.replacing) {
    // (The statement's storage and the replacer's change places: the statement is parsed
    // afresh each time.)
    std::swap(child.replacer.rules(), st.replacing);
    child.replacer.setOutput(f.out);
    child.out = &child.replacer;
    if (child.book && child.book->plain && options_.fastPath) {
      if (const std::vector<RecordedEdit>* edits = child.book->replayFor(child.replacer.rules())) {
        child.replacer.replay(edits);
        if (f.out == &replace_ &&
            std::all_of(edits->begin(), edits->end(), [](const RecordedEdit& e) { return e.startLine == e.endLine; })) {
          child.lanes = edits;
          child.laneEdit = 0;
        }
      } else {
        child.recording = true;
        child.recorded.clear();
        child.replacer.record(&child.recorded);
      }
    }
  } else {
    child.out = f.out;
  }
  child.matched = f.matched || (child.replacing && !child.replacer.replaying());
  ++notes_.copybooksExpanded;

  // Out go the text before the statement and the comment lines inside it; what follows the
  // statement on its last line stays, in its columns, for after the copybook.
  TextLine& l0 = *f.window[0];
  const unsigned startPos = l0.words()[first].start;
  const std::string& t0 = l0.text();
  if (!isBlank(std::string_view(t0).substr(0, startPos))) {
    TextLine* prefix = pool_.take();
    prefix->records.assign(1, l0.records[0]);
    prefix->origin = l0.origin;
    prefix->setText(std::string_view(t0).substr(0, startPos));
    f.out->put(prefix);
  }
  for (std::size_t i = 1; i < last; ++i) {
    TextLine* inside = f.window[i];
    if (inside->comment())
      f.out->put(inside);
    else
      pool_.give(inside);
  }
  TextLine* rest = f.window[last];
  const std::size_t endPos = ww_.words[st.endWord].end;
  const std::size_t kept = ww_.wordInLine(st.endWord) + 1;
  if (last > 0) pool_.give(f.window[0]);
  if (kept >= rest->words().size() && isBlank(std::string_view(rest->text()).substr(std::min(endPos, rest->text().size())))) {
    // Nothing follows the statement on its line (the usual case).
    pool_.give(rest);
    f.window.erase(f.window.begin(), f.window.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  } else {
    rest->blankBefore(endPos, kept);
    f.window.erase(f.window.begin(), f.window.begin() + static_cast<std::ptrdiff_t>(last));
  }
  f.cursor = 0;
  ++depth_;
}

// A statement left as it stands: its lines go on, and the search for the next one goes on
// after its last word.
void CopyExpander::passOverStatement(Frame& f, std::size_t last) {
  const std::size_t after = ww_.wordInLine(statement_.endWord) + 1;
  for (std::size_t i = 0; i < last; ++i) f.out->put(f.window[i]);
  f.window.erase(f.window.begin(), f.window.begin() + static_cast<std::ptrdiff_t>(last));
  f.cursor = after;
}

bool CopyExpander::open(Frame& child, const std::string& path, const std::string& key) {
  child.path = path;
  child.key = key;
  child.fileIndex = stages_.fileIndex(path);
  child.book = library_->cached(key);
  if (child.book) return true;
  if (!child.file.openPath(files_, path)) return false;
  child.in = &child.file;
  // A regular file that the cache can take is read once, prepared and kept; a pipe or a
  // device, a copybook too large to keep, or any with the fast paths off is read as a
  // stream.
  if (options_.fastPath && child.file.regular() && !library_->streamed(key)) {
    if (std::shared_ptr<const PreparedBook> book = load(child.file, path)) {
      child.file.close();
      child.in = nullptr;
      child.book = book;
      library_->keep(key, std::move(book));
      return true;
    }
    library_->markStreamed(key);
    if (!child.file.openPath(files_, path)) return false;  // from its start again
  }
  // Read as a stream, it is looked through for a stray Ctrl-Z now, as reading it whole above
  // finds one at this moment too.
  child.file.tellStrayControlZNow();
  if (std::find(tabsChecked_.begin(), tabsChecked_.end(), path) == tabsChecked_.end()) {
    tabsChecked_.push_back(path);
    if (!files_.memory() && child.file.regular()) {
      if (const unsigned long long line = TabCheck::firstOverflowLineOf(path)) tellTabs(path, line);
    } else {
      child.file.setObserver(&child);
    }
  }
  return true;
}

// A copybook's prepared text, read once from `file` (its tabs checked as it is read); none
// when it is larger than the cache takes.
std::shared_ptr<const PreparedBook> CopyExpander::load(InputFile& file, const std::string& path) {
  struct Check final : InputFile::BlockObserver {
    void block(const char* bytes, std::size_t n, unsigned long long offset) override { tabs.feed(bytes, n, offset); }
    TabCheck tabs;
  } check;
  const bool checked = std::find(tabsChecked_.begin(), tabsChecked_.end(), path) != tabsChecked_.end();
  if (!checked) file.setObserver(&check);
  auto book = std::make_shared<PreparedBook>();
  Record r;
  while (file.read(r.data(), kRecordSize)) {
    book->records.push_back(r);
    if (book->records.size() * PreparedBook::kBytesPerRecord > CopybookLibrary::kMaxBookBytes) {
      file.setObserver(nullptr);
      return nullptr;
    }
  }
  file.setObserver(nullptr);
  if (!checked) {
    tabsChecked_.push_back(path);
    if (check.tabs.found()) tellTabs(path, file.lineAt(check.tabs.foundAt()));
  }
  book->prepare();
  return book;
}

void CopyExpander::endFrame() {
  Frame& f = *frames_[depth_ - 1];
  if (f.replacing) f.replacer.finish();
  if (f.recording) {
    f.book->keepReplay(f.replacer.rules(), f.recorded);
    f.recording = false;
  }
  f.book.reset();
  f.file.close();
  --depth_;
  if (depth_ == 0) {
    replace_.finish();
    ended_ = true;
  }
}

void CopyExpander::unexpanded(const Frame& f, const CopyStatement& st, unsigned line,
                              const std::string& reason) {
  say(reason + (st.include ? " - INCLUDE AT LINE " : " - COPY AT LINE ") + std::to_string(line) +
      " OF " + f.path);
  notes_.unexpanded({st.name, f.path, line, reason});
  ++notes_.copybooksMissing;
}

// The lines for the reader: as they stand, or written anew from a changed text.
void CopyExpander::put(TextLine* line) {
  if (!line->rebuilt()) {
    for (std::size_t i = 0; i < line->records.size(); ++i) {
      queue_.push_back(line->records[i]);
      origins_.push_back({line->origin.file, line->origin.line + static_cast<std::uint32_t>(i)});
    }
  } else {
    // (A text left blank writes nothing.)
    const std::size_t from = queue_.size();
    layOut(line->text(), line->records[0], queue_);
    for (std::size_t i = from; i < queue_.size(); ++i) origins_.push_back(line->origin);
  }
  pool_.give(line);
}

void CopyExpander::notUnderstood(const Origin& at) {
  say("REPLACE STATEMENT NOT UNDERSTOOD - REPLACE AT LINE " + std::to_string(at.line) + " OF " +
      stages_.fileName(at.file));
  ++notes_.warnings;
}

void CopyExpander::tellTabs(const std::string& file, unsigned long long line) {
  say("TABS PUSH TEXT PAST COLUMN 72 IN " + file + " - FIRST AT LINE " + std::to_string(line));
  ++notes_.warnings;
}

void CopyExpander::say(const std::string& text) { console_.display(text); }

}  // namespace qm
