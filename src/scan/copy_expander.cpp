#include "scan/copy_expander.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "driver/run.h"
#include "runtime/bytes.h"

namespace qm {

namespace fixed {

namespace {

// An edit of a file's text: [start, end) of the logical lines is replaced by `text`, or, when
// `inlines` is set, by the records of a copybook.
struct Edit {
  unsigned startLine = 0;
  unsigned startPos = 0;
  unsigned endLine = 0;
  unsigned endPos = 0;
  std::string_view text;
  bool inlines = false;
  std::vector<Record> records;
};

std::string_view wordText(const std::vector<LogicalLine>& lines, const TextWord& w) {
  return std::string_view(lines[w.line].text).substr(w.start, w.end - w.start);
}

bool isKeyword(const std::vector<TextWord>& words, const std::vector<LogicalLine>& lines,
               std::size_t i, std::string_view keyword) {
  return i < words.size() && words[i].kind == WordKind::Word &&
         sameWord(wordText(lines, words[i]), keyword);
}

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

// Text words [from, to) as one text: words that touch stay together, others get one space.
std::string joinWords(const std::vector<TextWord>& words, const std::vector<LogicalLine>& lines,
                      std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from && !(words[i - 1].line == words[i].line && words[i - 1].end == words[i].start))
      out.push_back(' ');
    out += wordText(lines, words[i]);
  }
  return out;
}

// One operand of REPLACING: ==pseudo-text==, a literal, or a word with its qualifiers and
// subscripts. Its words go to `from` (when given) and its text to `text`.
ParseResult parseOperand(const std::vector<TextWord>& words, const std::vector<LogicalLine>& lines,
                         std::size_t& k, std::vector<Replacement::Word>* from, std::string& text) {
  const std::size_t n = words.size();
  if (k >= n) return ParseResult::Incomplete;
  std::size_t first = k;
  std::size_t last = k;  // one past the operand's words
  switch (words[k].kind) {
    case WordKind::PseudoDelim: {
      first = ++k;
      while (k < n && words[k].kind != WordKind::PseudoDelim) ++k;
      if (k >= n) return ParseResult::Incomplete;
      last = k++;
      break;
    }
    case WordKind::Literal:
      last = ++k;
      break;
    case WordKind::Word: {
      ++k;
      while ((isKeyword(words, lines, k, "OF") || isKeyword(words, lines, k, "IN")) &&
             k + 1 < n && words[k + 1].kind == WordKind::Word)
        k += 2;
      if (k < n && words[k].kind == WordKind::Punct && wordText(lines, words[k]) == "(") {
        int depth = 0;
        for (; k < n; ++k) {
          std::string_view t = wordText(lines, words[k]);
          if (words[k].kind == WordKind::Punct && t == "(") ++depth;
          if (words[k].kind == WordKind::Punct && t == ")" && --depth == 0) break;
          if (words[k].kind == WordKind::Period) return ParseResult::Invalid;
        }
        if (k >= n) return ParseResult::Incomplete;
        ++k;
      }
      last = k;
      break;
    }
    default:
      return ParseResult::Invalid;
  }
  if (from)
    for (std::size_t i = first; i < last; ++i)
      from->push_back({words[i].kind, std::string(wordText(lines, words[i]))});
  text = joinWords(words, lines, first, last);
  return ParseResult::Complete;
}

bool sameTextWord(const Replacement::Word& pattern, WordKind kind, std::string_view text) {
  if (pattern.kind != kind) return false;
  return kind == WordKind::Word ? sameWord(pattern.text, text) : pattern.text == text;
}

void flush(const std::string& text, const Record& model, std::vector<Record>& out) {
  if (text.find_first_not_of(' ') != std::string::npos) layOut(text, model, out);
}

// Writes the lines with the edits made (edits in text order, not overlapping). Lines that no
// edit touches keep their records as they stand.
void rebuild(const std::vector<Record>& in, const std::vector<LogicalLine>& lines,
             std::vector<Edit>& edits, std::vector<Record>& out) {
  std::size_t e = 0;
  bool inside = false;
  std::string buf;
  for (unsigned l = 0; l < lines.size(); ++l) {
    const LogicalLine& line = lines[l];
    const bool starts = e < edits.size() && edits[e].startLine == l;
    if (line.comment || (!inside && !starts)) {
      out.insert(out.end(), in.begin() + line.firstRecord,
                 in.begin() + line.firstRecord + line.recordCount);
      continue;
    }
    const Record& model = in[line.firstRecord];
    buf.clear();
    std::size_t pos = 0;
    auto finish = [&](Edit& edit) {
      if (edit.inlines) out.insert(out.end(), edit.records.begin(), edit.records.end());
      buf.assign(edit.endPos, ' ');  // what follows keeps its columns
      pos = edit.endPos;
      ++e;
    };
    if (inside) {
      if (edits[e].endLine != l) continue;  // wholly inside the edit
      inside = false;
      finish(edits[e]);
    }
    while (!inside && e < edits.size() && edits[e].startLine == l) {
      Edit& edit = edits[e];
      buf.append(line.text, pos, edit.startPos - pos);
      if (edit.inlines) {
        flush(buf, model, out);
        buf.clear();
      } else {
        buf += edit.text;
      }
      if (edit.endLine != l) {
        inside = true;
      } else if (edit.inlines) {
        finish(edit);
      } else {
        pos = edit.endPos;
        ++e;
      }
    }
    if (!inside) buf.append(line.text, pos);
    flush(buf, model, out);
  }
}

bool hasCopyWord(const Record& r) {
  for (unsigned c = kTextColumn - 1; c + 4 <= kLastTextColumn; ++c)
    if (std::toupper(static_cast<unsigned char>(r[c])) == 'C' &&
        sameWord(std::string_view(r.data() + c, 4), "COPY"))
      return true;
  return false;
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

ParseResult parseCopyStatement(const std::vector<TextWord>& words,
                               const std::vector<LogicalLine>& lines, std::size_t first,
                               CopyStatement& st) {
  const std::size_t n = words.size();
  std::size_t k = first + 1;
  auto nameOf = [&](std::string& out, bool* literal) {
    if (words[k].kind == WordKind::Word) {
      out = wordText(lines, words[k]);
    } else if (words[k].kind == WordKind::Literal) {
      out = literalContents(wordText(lines, words[k]));
      if (literal) *literal = true;
    } else {
      return false;
    }
    ++k;
    return !out.empty();
  };
  if (k >= n) return ParseResult::Incomplete;
  if (!nameOf(st.name, &st.literalName)) return ParseResult::Invalid;
  if (k >= n) return ParseResult::Incomplete;
  if (isKeyword(words, lines, k, "OF") || isKeyword(words, lines, k, "IN")) {
    if (++k >= n) return ParseResult::Incomplete;
    if (!nameOf(st.library, nullptr)) return ParseResult::Invalid;
  }
  if (isKeyword(words, lines, k, "SUPPRESS")) {
    st.suppress = true;
    ++k;
    if (isKeyword(words, lines, k, "PRINTING")) ++k;
  }
  if (isKeyword(words, lines, k, "REPLACING")) {
    ++k;
    do {
      Replacement rep;
      if ((isKeyword(words, lines, k, "LEADING") || isKeyword(words, lines, k, "TRAILING")) &&
          k + 1 < n && words[k + 1].kind == WordKind::PseudoDelim) {
        rep.kind = isKeyword(words, lines, k, "LEADING") ? Replacement::Kind::Leading
                                                         : Replacement::Kind::Trailing;
        ++k;
      }
      std::string ignored;
      ParseResult r = parseOperand(words, lines, k, &rep.from, ignored);
      if (r != ParseResult::Complete) return r;
      if (rep.from.empty()) return ParseResult::Invalid;
      if (rep.kind != Replacement::Kind::Text &&
          (rep.from.size() != 1 || rep.from[0].kind != WordKind::Word))
        return ParseResult::Invalid;
      if (k >= n) return ParseResult::Incomplete;
      if (!isKeyword(words, lines, k, "BY")) return ParseResult::Invalid;
      ++k;
      r = parseOperand(words, lines, k, nullptr, rep.to);
      if (r != ParseResult::Complete) return r;
      st.replacing.push_back(std::move(rep));
      if (k >= n) return ParseResult::Incomplete;
    } while (words[k].kind != WordKind::Period);
  }
  if (k >= n) return ParseResult::Incomplete;
  if (words[k].kind != WordKind::Period) return ParseResult::Invalid;
  st.endWord = k;
  return ParseResult::Complete;
}

void applyReplacing(const std::vector<Record>& in, const std::vector<Replacement>& replacing,
                    std::vector<Record>& out) {
  std::vector<LogicalLine> lines;
  std::vector<TextWord> words;
  splitLines(in, lines);
  cutWords(lines, words);
  std::vector<Edit> edits;
  auto edit = [&](const TextWord& a, unsigned startPos, const TextWord& b, unsigned endPos,
                  const std::string& to) {
    Edit ed;
    ed.startLine = a.line;
    ed.startPos = startPos;
    ed.endLine = b.line;
    ed.endPos = endPos;
    ed.text = to;
    edits.push_back(std::move(ed));
  };
  for (std::size_t i = 0; i < words.size();) {
    bool matched = false;
    for (const Replacement& rep : replacing) {
      const TextWord& w = words[i];
      if (rep.kind == Replacement::Kind::Text) {
        const std::size_t k = rep.from.size();
        if (i + k > words.size()) continue;
        std::size_t j = 0;
        while (j < k && sameTextWord(rep.from[j], words[i + j].kind, wordText(lines, words[i + j])))
          ++j;
        if (j < k) continue;
        edit(w, w.start, words[i + k - 1], words[i + k - 1].end, rep.to);
        i += k;
      } else {
        if (w.kind != WordKind::Word) continue;
        std::string_view t = wordText(lines, w);
        const std::string& part = rep.from[0].text;
        if (part.size() > t.size()) continue;
        const bool leading = rep.kind == Replacement::Kind::Leading;
        const unsigned at = leading ? w.start : w.end - static_cast<unsigned>(part.size());
        if (!sameWord(t.substr(at - w.start, part.size()), part)) continue;
        edit(w, at, w, at + static_cast<unsigned>(part.size()), rep.to);
        ++i;
      }
      matched = true;
      break;
    }
    if (!matched) ++i;
  }
  if (edits.empty()) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  rebuild(in, lines, edits, out);
}

unsigned firstTabOverflowLine(std::string_view bytes) {
  unsigned line = 1;
  std::size_t column = 0;
  bool tab = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      ++line;
      column = 0;
      tab = false;
    } else if (c == 0x1A) {
      break;
    } else if (c == '\t') {
      column = (column / 8 + 1) * 8;
      tab = true;
    } else if (c >= 0x1B) {
      ++column;
      if (tab && c != ' ' && column > kLastTextColumn) return line;
    }
  }
  return 0;
}

}  // namespace fixed

using namespace fixed;

void CopyExpander::start(bool expand) {
  expand_ = expand;
  sourceName_ = run_.reader.file().name();
  chain_.assign(1, keyOf(sourceName_));
  std::string bytes;
  if (readBytes(sourceName_, bytes)) checkTabs(sourceName_, bytes);
}

bool CopyExpander::readRecord(char* record) {
  while (next_ >= pending_.size())
    if (!refill()) return false;
  std::memcpy(record, pending_[next_++].data(), kRecordSize);
  return true;
}

bool CopyExpander::refill() {
  pending_.clear();
  next_ = 0;
  InputFile& source = run_.reader.file();
  if (!expand_) {
    pending_.emplace_back();
    if (!source.read(pending_.back().data(), kRecordSize)) return false;
    ++sourceRecords_;
    return true;
  }
  chunk_.clear();
  chunkFirst_ = sourceRecords_ - (haveLookAhead_ ? 1 : 0);
  if (!readSourceLine()) return false;
  if (std::none_of(chunk_.begin(), chunk_.end(), hasCopyWord)) {
    pending_.swap(chunk_);
    return true;
  }
  lines_.clear();
  words_.clear();
  splitRecords_ = resumeWord_ = 0;
  while (needsMoreLines() && chunk_.size() < kMaxStatementRecords && readSourceLine()) {
  }
  expandIn(chunk_, sourceName_, chunkFirst_, pending_);
  return true;
}

// Appends one logical line of the source (a record and its continuation records) to chunk_.
bool CopyExpander::readSourceLine() {
  InputFile& source = run_.reader.file();
  if (!haveLookAhead_) {
    if (!source.read(lookAhead_.data(), kRecordSize)) return false;
    ++sourceRecords_;
  }
  chunk_.push_back(lookAhead_);
  haveLookAhead_ = false;
  while (source.read(lookAhead_.data(), kRecordSize)) {
    ++sourceRecords_;
    if (lookAhead_[kIndicatorColumn - 1] != '-') {
      haveLookAhead_ = true;
      break;
    }
    chunk_.push_back(lookAhead_);
  }
  return true;
}

// Whether chunk_ ends inside a COPY statement. The chunk grows by whole logical lines, so
// only the lines added since the last call are split and cut, and the search goes on from
// the statement that was unfinished then (splitting the whole chunk again for every line
// made a long unfinished statement cost the square of its length).
bool CopyExpander::needsMoreLines() {
  freshRecords_.assign(chunk_.begin() + static_cast<std::ptrdiff_t>(splitRecords_), chunk_.end());
  splitLines(freshRecords_, freshLines_);
  for (LogicalLine& line : freshLines_) {
    line.firstRecord += static_cast<unsigned>(splitRecords_);
    const auto index = static_cast<unsigned>(lines_.size());
    lines_.push_back(std::move(line));
    if (!lines_.back().comment) cutLineWords(lines_.back().text, index, words_);
  }
  splitRecords_ = chunk_.size();
  for (std::size_t i = resumeWord_; i < words_.size(); ++i) {
    if (!isKeyword(words_, lines_, i, "COPY")) continue;
    CopyStatement st;
    ParseResult r = parseCopyStatement(words_, lines_, i, st);
    if (r == ParseResult::Incomplete) {
      resumeWord_ = i;
      return true;
    }
    if (r == ParseResult::Complete) i = st.endWord;
  }
  resumeWord_ = words_.size();
  return false;
}

void CopyExpander::expandIn(const std::vector<Record>& in, const std::string& fileName,
                            unsigned firstRecord, std::vector<Record>& out) {
  // Local storage: this runs once per level of nested copybooks.
  std::vector<LogicalLine> lines;
  std::vector<TextWord> words;
  splitLines(in, lines);
  cutWords(lines, words);
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!isKeyword(words, lines, i, "COPY")) continue;
    const unsigned lineNo = firstRecord + lines[words[i].line].firstRecord + 1;
    CopyStatement st;
    if (parseCopyStatement(words, lines, i, st) != ParseResult::Complete) {
      say("COPY STATEMENT NOT UNDERSTOOD - COPY AT LINE " + std::to_string(lineNo) + " OF " +
          fileName);
      continue;
    }
    Edit ed;
    ed.startLine = words[i].line;
    ed.startPos = words[i].start;
    ed.endLine = words[st.endWord].line;
    ed.endPos = words[st.endWord].end;
    ed.inlines = true;
    if (expandOne(st, fileName, lineNo, ed.records)) edits.push_back(std::move(ed));
    i = st.endWord;
  }
  if (edits.empty()) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  rebuild(in, lines, edits, out);
}

bool CopyExpander::expandOne(const CopyStatement& st, const std::string& fileName,
                             unsigned line, std::vector<Record>& out) {
  const std::string where = " - COPY AT LINE " + std::to_string(line) + " OF " + fileName;
  const std::string path = resolve(st, fileName);
  if (path.empty()) {
    say("COPYBOOK " + st.name + " NOT FOUND" + where);
    return false;
  }
  const std::string key = keyOf(path);
  if (std::find(chain_.begin(), chain_.end(), key) != chain_.end()) {
    say("COPYBOOK " + st.name + " NOT EXPANDED, IT COPIES ITSELF" + where);
    return false;
  }
  if (chain_.size() > kMaxDepth) {
    say("COPYBOOK " + st.name + " NOT EXPANDED, COPY NESTED MORE THAN " +
        std::to_string(kMaxDepth) + " DEEP" + where);
    return false;
  }
  std::vector<Record> records;
  if (!load(path, records)) {
    say("COPYBOOK " + st.name + " CANNOT BE READ" + where);
    return false;
  }
  chain_.push_back(key);
  if (st.replacing.empty()) {
    expandIn(records, path, 0, out);
  } else {
    std::vector<Record> expanded;
    expandIn(records, path, 0, expanded);
    applyReplacing(expanded, st.replacing, out);
  }
  chain_.pop_back();
  return true;
}

// The copybook's file: in the folder of the file that copies it, then the source's folder,
// then the copy path; in each folder the name (under its library first, when one is given)
// with the extensions .cpy .CPY .cbl .CBL .cob .COB and none, then the same in upper case.
std::string CopyExpander::resolve(const CopyStatement& st, const std::string& fromFile) const {
  static constexpr std::array<const char*, 7> kExtensions = {".cpy", ".CPY", ".cbl", ".CBL",
                                                             ".cob", ".COB", ""};
  std::vector<std::string> names;
  auto addNames = [&](const std::string& base) {
    if (st.literalName) names.push_back(base);  // a literal names the file itself first
    for (const char* ext : kExtensions)
      if (!(st.literalName && !*ext)) names.push_back(base + ext);
  };
  addNames(st.name);
  if (const std::string up = upperCase(st.name); up != st.name) addNames(up);

  if (st.name[0] == '/') {
    for (const std::string& n : names)
      if (isFile(n)) return n;
    return std::string();
  }
  std::vector<std::string> dirs = {folderOf(fromFile)};
  if (folderOf(sourceName_) != dirs[0]) dirs.push_back(folderOf(sourceName_));
  dirs.insert(dirs.end(), run_.options.copyPath.begin(), run_.options.copyPath.end());
  for (const std::string& dir : dirs) {
    if (!st.library.empty())
      for (const std::string& n : names)
        if (std::string p = joinPath(joinPath(dir, st.library), n); isFile(p)) return p;
    for (const std::string& n : names)
      if (std::string p = joinPath(dir, n); isFile(p)) return p;
  }
  return std::string();
}

bool CopyExpander::isFile(const std::string& path) const {
  if (MemoryFiles* mem = run_.files.memory()) return mem->files.count(path) != 0;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// One spelling per file, so that a copybook that copies itself is known by any path.
std::string CopyExpander::keyOf(const std::string& path) const {
  if (!run_.files.memory()) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    if (!ec) return canonical.string();
  }
  return std::filesystem::path(path).lexically_normal().string();
}

bool CopyExpander::readBytes(const std::string& path, std::string& bytes) const {
  bytes.clear();
  if (MemoryFiles* mem = run_.files.memory()) {
    auto it = mem->files.find(path);
    if (it == mem->files.end()) return false;
    bytes = it->second;
    run_.files.noteInput(path);  // no output of the run may replace a copybook it read
    return true;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  run_.files.noteInput(path);
  char block[1 << 14];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return !failed;
}

bool CopyExpander::load(const std::string& path, std::vector<Record>& records) {
  std::string bytes;
  if (!readBytes(path, bytes)) return false;
  checkTabs(path, bytes);
  InputFile file;
  file.openBytes(bytes);
  Record r;
  while (file.read(r.data(), kRecordSize)) records.push_back(r);
  return true;
}

void CopyExpander::checkTabs(const std::string& name, std::string_view bytes) {
  if (std::find(tabsTold_.begin(), tabsTold_.end(), name) != tabsTold_.end()) return;
  if (unsigned line = firstTabOverflowLine(bytes)) {
    say("TABS PUSH TEXT PAST COLUMN 72 IN " + name + " - FIRST AT LINE " + std::to_string(line));
    tabsTold_.push_back(name);
  }
}

void CopyExpander::say(const std::string& text) { run_.console.display(text); }

}  // namespace qm
