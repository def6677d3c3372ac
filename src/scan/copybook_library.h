// Where copybooks are found, and their prepared text kept: a copybook that a program copies
// many times is looked up, read, checked and split once per run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/files.h"
#include "scan/fixed_text.h"
#include "scan/replacing.h"

namespace qm {

// A copybook's text as the COPY stage reads it: its records, its logical lines and their
// text words (TextWord::line 0), made once.
struct PreparedBook {
  struct Line {
    std::uint32_t firstRecord;
    std::uint32_t recordCount;
    std::uint32_t textAt;
    std::uint32_t textSize;
    std::uint32_t firstWord;
    std::uint32_t wordCount;
    bool comment;
    bool mayHold;  // may hold a statement word of the stages
  };
  std::vector<fixed::Record> records;
  std::vector<Line> lines;
  std::string text;
  std::vector<fixed::TextWord> words;
  bool plain = true;  // no line holds a statement word: it copies nothing in turn

  // Groups `records` into lines and cuts their words.
  void prepare();
  std::size_t bytes() const;
  // What a prepared record takes, about: the record, its text and its words.
  static constexpr std::size_t kBytesPerRecord = 320;

  // The edits a REPLACING with these patterns makes in a plain copybook, once known: a
  // copybook copied again and again with the same patterns is matched once.
  const std::vector<fixed::RecordedEdit>* replayFor(const fixed::ReplacingRules& rules) const;
  void keepReplay(const fixed::ReplacingRules& rules, const std::vector<fixed::RecordedEdit>& edits) const;

 private:
  static constexpr std::size_t kMaxReplays = 8;
  static constexpr std::size_t kMaxReplayEdits = 10000;
  struct Replay {
    fixed::ReplacingRules rules;
    std::vector<fixed::RecordedEdit> edits;
  };
  mutable std::vector<Replay> replays_;
  mutable std::size_t nextReplay_ = 0;  // the one to give way when all are taken
};

class CopybookLibrary {
 public:
  // The built-in extensions, tried in this order after the name as it stands (a literal)
  // and before the --copy-ext ones; "" is the name without an extension.
  static constexpr const char* kExtensions[] = {".cpy", ".CPY", ".cbl", ".CBL", ".cob", ".COB", ""};
  // Prepared copybooks kept at one time, in bytes; a larger copybook is read from its file
  // at every COPY.
  static constexpr std::size_t kCacheBytes = 2u << 20;
  static constexpr std::size_t kMaxBookBytes = 512u << 10;

  struct Found {
    std::string path;  // empty: not found
    std::string key;   // one spelling per file, whatever the path that reached it
  };

  CopybookLibrary(const FileSystem& fs, const std::vector<std::string>& copyPath,
                  const std::vector<std::string>& extensions)
      : fs_(fs), copyPath_(copyPath), extensions_(extensions) {}

  // The file that `COPY name [OF library]` in `fromFile` copies: in the folder of fromFile,
  // then the source's folder, then the copy path; in each folder under the library first
  // when one is named, then directly; the name as written (a literal's as it stands first)
  // with each extension, then the same in upper case, then any other spelling of those
  // letters that the folder holds. Looked up once per name, library and folder.
  const Found& find(std::string_view name, bool literal, std::string_view library,
                    const std::string& fromFile, const std::string& sourceFile);

  // The prepared text of the file `key`, when kept.
  std::shared_ptr<const PreparedBook> cached(const std::string& key);
  void keep(const std::string& key, std::shared_ptr<const PreparedBook> book);
  // Copybooks too large to keep: read as a stream at each COPY, without trying again.
  bool streamed(const std::string& key) const { return streamed_.count(key) != 0; }
  void markStreamed(const std::string& key) {
    if (streamed_.size() >= kMaxLookups) streamed_.clear();
    streamed_.insert(key);
  }

  // One spelling per file, so that a copybook that copies itself is known by any path.
  std::string keyOf(const std::string& path) const;

  // Switches the caches off: every COPY looks its file up and reads it again.
  void setCaching(bool on) { caching_ = on; }

 private:
  static constexpr std::size_t kMaxLookups = 4096;
  static constexpr std::size_t kMaxListedEntries = 50000;
  struct Entry {
    std::string upper;
    std::string name;
    bool folder;
  };
  struct Listing {
    std::vector<Entry> entries;  // by upper-case name, then name
  };

  Found search(std::string_view name, bool literal, std::string_view library,
               const std::string& fromFile, const std::string& sourceFile);
  bool inFolder(const std::string& dir, std::string_view name, bool literal, std::string& path);
  bool exactIn(const std::string& dir, const std::vector<std::string>& names, std::string& path);
  bool anySpellingIn(const std::string& dir, const std::vector<std::string>& names, std::string& path);
  const Listing& listing(const std::string& dir, Listing& scratch);
  std::string folderSpelling(const std::string& dir, std::string_view name);

  const FileSystem& fs_;
  const std::vector<std::string>& copyPath_;
  const std::vector<std::string>& extensions_;
  bool caching_ = true;
  std::unordered_map<std::string, Found> lookups_;
  Found lastFound_;
  std::string lookupKey_;
  // The last look-up, answered again without a hash when the next asks the same (programs
  // copy one copybook many times in a row).
  const Found* memo_ = nullptr;
  std::string memoKey_;
  std::unordered_map<std::string, Listing> listings_;
  std::size_t listedEntries_ = 0;

  // Prepared copybooks, the most recently used first.
  struct Kept {
    std::string key;
    std::shared_ptr<const PreparedBook> book;
  };
  std::list<Kept> kept_;
  std::unordered_map<std::string, std::list<Kept>::iterator> keptByKey_;
  std::size_t keptBytes_ = 0;
  const Kept* lastKept_ = nullptr;
  std::unordered_set<std::string> streamed_;  // the front of kept_ when it was asked for last
};

std::string folderOf(const std::string& path);
std::string joinPath(const std::string& dir, std::string_view name);

}  // namespace qm
