#include "scan/copybook_library.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qm {

using namespace fixed;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joinPath(const std::string& dir, std::string_view name) {
  if (dir.empty() || dir == ".") return std::string(name);
  std::string p = dir;
  if (p.back() != '/') p += '/';
  p += name;
  return p;
}

namespace {

std::string upperOf(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

}  // namespace

void PreparedBook::prepare() {
  std::vector<LogicalLine> split;
  splitLines(records, split);
  lines.clear();
  text.clear();
  words.clear();
  lines.reserve(split.size());
  for (const LogicalLine& l : split) {
    Line line{l.firstRecord, l.recordCount, static_cast<std::uint32_t>(text.size()),
              static_cast<std::uint32_t>(l.text.size()), static_cast<std::uint32_t>(words.size()), 0,
              l.comment, false};
    text += l.text;
    if (!l.comment) {
      cutLineWords(l.text, 0, words);
      line.mayHold = mayHoldStatement(l.text);
      plain = plain && !line.mayHold;
    }
    line.wordCount = static_cast<std::uint32_t>(words.size()) - line.firstWord;
    lines.push_back(line);
  }
}

std::size_t PreparedBook::bytes() const {
  return records.size() * sizeof(Record) + lines.size() * sizeof(Line) + text.size() +
         words.size() * sizeof(TextWord) + sizeof(PreparedBook) +
         kMaxReplays * kMaxReplayEdits * sizeof(RecordedEdit) / 64;
}

const std::vector<RecordedEdit>* PreparedBook::replayFor(const ReplacingRules& rules) const {
  for (const Replay& r : replays_)
    if (r.rules.samePatterns(rules)) return &r.edits;
  return nullptr;
}

void PreparedBook::keepReplay(const ReplacingRules& rules, const std::vector<RecordedEdit>& edits) const {
  if (edits.size() > kMaxReplayEdits || replayFor(rules)) return;
  if (replays_.size() < kMaxReplays) {
    replays_.push_back({rules, edits});
    return;
  }
  replays_[nextReplay_] = {rules, edits};
  nextReplay_ = (nextReplay_ + 1) % kMaxReplays;
}

const CopybookLibrary::Found& CopybookLibrary::find(std::string_view name, bool literal,
                                                    std::string_view library,
                                                    const std::string& fromFile,
                                                    const std::string& sourceFile) {
  if (!caching_) {
    lastFound_ = search(name, literal, library, fromFile, sourceFile);
    return lastFound_;
  }
  // The search depends on the folder the COPY stands in, not on the file itself.
  const std::size_t slash = fromFile.rfind('/');
  lookupKey_.assign(fromFile, 0, slash == std::string::npos ? 0 : slash);
  lookupKey_ += '\n';
  lookupKey_ += name;
  lookupKey_ += '\n';
  lookupKey_ += library;
  lookupKey_ += literal ? "\nL" : "\nW";
  if (memo_ && lookupKey_ == memoKey_) return *memo_;
  auto it = lookups_.find(lookupKey_);
  if (it == lookups_.end()) {
    if (lookups_.size() >= kMaxLookups) {
      lookups_.clear();
      memo_ = nullptr;
    }
    it = lookups_.emplace(lookupKey_, search(name, literal, library, fromFile, sourceFile)).first;
  }
  memo_ = &it->second;  // (elements stay where they are until the map is cleared)
  memoKey_ = lookupKey_;
  return *memo_;
}

CopybookLibrary::Found CopybookLibrary::search(std::string_view name, bool literal,
                                               std::string_view library,
                                               const std::string& fromFile,
                                               const std::string& sourceFile) {
  Found found;
  if (name.empty()) return found;
  std::vector<std::string> dirs;
  if (name[0] == '/') {
    dirs.push_back(std::string());
  } else {
    dirs.push_back(folderOf(fromFile));
    if (folderOf(sourceFile) != dirs[0]) dirs.push_back(folderOf(sourceFile));
    dirs.insert(dirs.end(), copyPath_.begin(), copyPath_.end());
  }
  for (const std::string& dir : dirs) {
    if (!library.empty() && name[0] != '/') {
      const std::string exact = joinPath(dir, library);
      if (inFolder(exact, name, literal, found.path)) break;
      const std::string other = folderSpelling(dir, library);
      if (!other.empty() && other != exact && inFolder(other, name, literal, found.path)) break;
    }
    if (inFolder(dir, name, literal, found.path)) break;
  }
  if (!found.path.empty()) found.key = keyOf(found.path);
  return found;
}

// The name in one folder: the spellings in their order, then any other spelling.
bool CopybookLibrary::inFolder(const std::string& dir, std::string_view name, bool literal,
                               std::string& path) {
  // A name with a folder in it (a literal such as 'sub/Book.txt'): its own folder is listed.
  std::string folder = dir;
  std::string base(name);
  if (const std::size_t slash = base.rfind('/'); slash != std::string::npos) {
    // An absolute name's folder stands alone ("/" for a file at the root).
    const std::string part = base.substr(0, slash == 0 ? 1 : slash);
    folder = name[0] == '/' ? part : joinPath(dir, part);
    base.erase(0, slash + 1);
  }
  if (base.empty()) return false;
  std::vector<std::string> names;
  auto addNames = [&](const std::string& b) {
    if (literal) names.push_back(b);  // a literal names the file itself first
    for (const char* ext : kExtensions)
      if (!(literal && !*ext)) names.push_back(b + ext);
    for (const std::string& ext : extensions_) names.push_back(b + ext);
  };
  addNames(base);
  if (const std::string up = upperOf(base); up != base) addNames(up);
  return exactIn(folder, names, path) || anySpellingIn(folder, names, path);
}

bool CopybookLibrary::exactIn(const std::string& dir, const std::vector<std::string>& names,
                              std::string& path) {
  for (const std::string& n : names) {
    std::string p = dir == "/" ? "/" + n : joinPath(dir, n);
    if (fs_.isFile(p)) {
      path = std::move(p);
      return true;
    }
  }
  return false;
}

// A file system that tells letters apart: the folder's entries compared without regard to
// case, in the order of the names (the first entry in name order when several match).
bool CopybookLibrary::anySpellingIn(const std::string& dir, const std::vector<std::string>& names,
                                    std::string& path) {
  Listing scratch;
  const Listing& l = listing(dir, scratch);
  for (const std::string& n : names) {
    const std::string up = upperOf(n);
    auto it = std::lower_bound(l.entries.begin(), l.entries.end(), up,
                               [](const Entry& e, const std::string& u) { return e.upper < u; });
    for (; it != l.entries.end() && it->upper == up; ++it) {
      if (it->folder) continue;
      path = dir == "/" ? "/" + it->name : joinPath(dir, it->name);
      if (fs_.isFile(path)) return true;
    }
  }
  return false;
}

// A folder's entries by upper-case name, listed once per run (a very large folder is listed
// each time it is needed instead of being kept).
const CopybookLibrary::Listing& CopybookLibrary::listing(const std::string& dir, Listing& scratch) {
  if (caching_)
    if (auto it = listings_.find(dir); it != listings_.end()) return it->second;
  std::vector<FolderEntry> entries;
  fs_.list(dir, entries);
  Listing l;
  l.entries.reserve(entries.size());
  for (FolderEntry& e : entries) l.entries.push_back({upperOf(e.name), std::move(e.name), e.folder});
  std::sort(l.entries.begin(), l.entries.end(), [](const Entry& a, const Entry& b) {
    return a.upper != b.upper ? a.upper < b.upper : a.name < b.name;
  });
  if (!caching_ || l.entries.size() > kMaxListedEntries) {
    scratch = std::move(l);
    return scratch;
  }
  if (listedEntries_ + l.entries.size() > kMaxListedEntries) {
    listings_.clear();
    listedEntries_ = 0;
  }
  listedEntries_ += l.entries.size();
  return listings_.emplace(dir, std::move(l)).first->second;
}

// The library folder of `COPY x OF name` as `dir` spells it, when only its case differs.
std::string CopybookLibrary::folderSpelling(const std::string& dir, std::string_view name) {
  Listing scratch;
  const Listing& l = listing(dir, scratch);
  const std::string up = upperOf(name);
  for (auto it = std::lower_bound(l.entries.begin(), l.entries.end(), up,
                                  [](const Entry& e, const std::string& u) { return e.upper < u; });
       it != l.entries.end() && it->upper == up; ++it)
    if (it->folder) return joinPath(dir, it->name);
  return std::string();
}

std::string CopybookLibrary::keyOf(const std::string& path) const {
  if (!fs_.memory()) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    if (!ec) return canonical.string();
  }
  return std::filesystem::path(path).lexically_normal().string();
}

std::shared_ptr<const PreparedBook> CopybookLibrary::cached(const std::string& key) {
  if (!caching_) return nullptr;
  if (lastKept_ && lastKept_->key == key) return lastKept_->book;  // already the most recent
  auto it = keptByKey_.find(key);
  if (it == keptByKey_.end()) return nullptr;
  kept_.splice(kept_.begin(), kept_, it->second);  // the most recently used first
  lastKept_ = &kept_.front();
  return it->second->book;
}

void CopybookLibrary::keep(const std::string& key, std::shared_ptr<const PreparedBook> book) {
  if (!caching_ || keptByKey_.count(key)) return;
  const std::size_t size = book->bytes();
  if (size > kMaxBookBytes) {
    markStreamed(key);
    return;
  }
  lastKept_ = nullptr;
  while (!kept_.empty() && keptBytes_ + size > kCacheBytes) {
    keptBytes_ -= kept_.back().book->bytes();
    keptByKey_.erase(kept_.back().key);
    kept_.pop_back();
  }
  kept_.push_front({key, std::move(book)});
  keptByKey_[key] = kept_.begin();
  keptBytes_ += size;
}

}  // namespace qm
