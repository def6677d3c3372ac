// Line-sequential text files in the current directory (or in memory, for tests and
// fuzzing): fixed-length records in, "write after advancing" out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/plain_line.h"

namespace qm {

// An in-memory folder: file name -> contents. Used instead of the current directory when given.
struct MemoryFiles {
  std::map<std::string, std::string, std::less<>> files;
};

// What a file name leads to, every symbolic link followed: the file's device and inode; for a
// name that leads to no file yet, the folder it would be made in and its last component; in
// the memory folder, the name itself (`./` forms taken out). Two names of one file (hard and
// symbolic links, `./A`, `dir/../A`) have equal identities.
struct FileIdentity {
  bool exists = false;
  bool regular = false;  // an existing regular file (not a device, a pipe or a folder)
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // of the file, or of its folder when it does not exist
  std::string name;         // a file that does not exist: its last component; memory: the name
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && name == o.name;
  }
};

class OutputFile;

// An output file of the run while it is written: its bytes go to a temporary file in the
// target's own folder (or, in the memory folder, to `contents`) and replace the target only
// when the run commits its outputs. A target that is not a regular file (a device, a pipe) is
// written directly: there is nothing to keep whole.
struct PendingOutput {
  std::string name;          // as the run names it
  std::string target;        // the file replaced: `name` with its symbolic links followed
  std::string temp;          // the temporary file; empty when the target is written directly
  std::string contents;      // the memory folder's bytes, until they are put in place
  std::string* bytes = nullptr;  // where the memory folder's bytes go: `contents`, or the file
  std::FILE* stream = nullptr;    // the file to write, handed to the writer when it opens
  OutputFile* writer = nullptr;   // while it is being written
  const OutputFile* owner = nullptr;  // the writer that started it
  bool failed = false;            // a write, a flush or the close failed
  int cleanupSlot = -1;           // its place among the files a signal removes
};

// What reading an input file has to tell the user: the owner of the run writes these on
// the console (file names as they were opened, lines from 1).
class InputNotices {
 public:
  // A Ctrl-Z with text after it: taken as a control character, not as the end of the data.
  virtual void strayControlZ(const std::string& file, unsigned long long line) = 0;
  // A file that is no regular file gave `dropped` control bytes and no record: read as ended.
  virtual void noText(const std::string& file, unsigned long long dropped) = 0;

 protected:
  ~InputNotices() = default;
};

// One entry of a folder, as a listing gives it.
struct FolderEntry {
  std::string name;
  bool folder = false;
};

class FileSystem {
 public:
  explicit FileSystem(MemoryFiles* memory = nullptr) : memory_(memory) {}
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  ~FileSystem();  // outputs never committed are removed

  // The name of a name field: its text up to the first space (at most 66 characters).
  static std::string nameOf(std::string_view nameField);
  // An input file's name: as given when such a file exists, otherwise its upper-case form.
  std::string resolveInput(std::string_view nameField) const;
  bool exists(const std::string& name) const;
  // A file that can be read (no folder), by its path as it stands.
  bool isFile(const std::string& path) const;
  bool isFolder(const std::string& path) const;
  // The entries of a folder ("" is the current folder), in name order; empty when there is
  // no such folder.
  void list(const std::string& folder, std::vector<FolderEntry>& entries) const;
  MemoryFiles* memory() const { return memory_; }

  FileIdentity identityOf(const std::string& path) const;

  // Every file the run reads (the source, the vocabulary, each copybook) is noted here when it
  // is opened, by its identity, so that no output of the run can be written over it.
  void noteInput(const std::string& path) const;
  const std::vector<std::string>& inputs() const { return inputs_; }
  // The noted input that is the file `id`, or null.
  const std::string* inputNamed(const FileIdentity& id) const;
  // An input file that could not be opened, for the message of error 013.
  void noteMissing(const std::string& name) const { missing_ = name; }
  const std::string& lastMissing() const { return missing_; }

  // Outputs. Outside a run an output replaces its target when it is closed (a memory file,
  // for tests of one module, is written as it goes). From holdOutputs() on (the run has
  // begun), closed outputs wait: commitOutputs() puts every one in place once the run has
  // ended as intended, discardOutputs() removes them all and leaves every earlier file as it
  // was.
  void holdOutputs() { holding_ = true; }
  struct Commit {
    enum Kind { Done, Conflict, Failed } kind = Done;
    std::string file;     // Failed: the output that could not be written or put in place
    std::string message;  // Conflict: why no output was put in place
  };
  // Before any output is put in place: an output that failed, or that is a file the run has
  // read or another output of the run, stops the commit and every output is discarded.
  Commit commitOutputs();
  void discardOutputs();
  // An existing file is replaced by swapping the new one in (off: by a rename over it; the
  // result is the same, and tests compare the two).
  bool exchange = true;

  // For OutputFile: starts an output (null when its file cannot be made), and ends it. Like
  // noteInput(), these serve the modules that are given the folder read-only.
  PendingOutput* beginOutput(std::string_view name, OutputFile* writer) const;
  bool endOutput(PendingOutput& out, bool failed) const;  // false: not put in place

  // Where input files send what they have to tell; none: nothing is said.
  void setNotices(InputNotices* notices) const { notices_ = notices; }
  InputNotices* notices() const { return notices_; }

 private:
  bool putInPlace(PendingOutput& out) const;
  void remove(PendingOutput& out) const;

  MemoryFiles* memory_;
  struct NotedInput {
    std::string path;
    FileIdentity id;
  };
  mutable std::vector<std::string> inputs_;
  mutable std::vector<NotedInput> inputIds_;
  mutable std::string missing_;
  bool holding_ = false;
  mutable std::vector<std::unique_ptr<PendingOutput>> outputs_;
  mutable InputNotices* notices_ = nullptr;
};

// Removes the temporary files of outputs not yet in place when the process is stopped by
// SIGINT, SIGTERM, SIGHUP, SIGPIPE or SIGABRT, then lets the signal take its course. Signals
// that the process was started with ignored stay ignored. For the program's main().
void removeTemporaryOutputsOnSignals();

// Reading: one line gives one record of the requested length. CR ends a line (a following LF
// is skipped), a bare LF ends it too; a tab becomes spaces up to the next multiple of 8; other
// control characters below 0x1B are dropped; short lines are padded with spaces; a longer line
// is split, its remainder coming back as the next record. An unterminated last line gives a
// record of its own. A Ctrl-Z ends the data only where nothing follows it but more Ctrl-Z,
// line ends and other dropped characters; one with text after it is dropped like the other
// control characters, and the first such one of the file is told to the file system's
// notices. A file that is no regular file (a device, a pipe) that gives a million control
// bytes without a record is read as ended, and that too is told.
class InputFile {
 public:
  // Control bytes a file that is no regular file may give without a record before it is read
  // as ended (a device such as /dev/zero gives them without end).
  static constexpr unsigned long long kMaxDroppedRun = 1000000;

  // Told of each block of bytes as it is read (at `offset` from the file's start), before
  // any record is taken from it.
  class BlockObserver {
   public:
    virtual void block(const char* bytes, std::size_t n, unsigned long long offset) = 0;

   protected:
    ~BlockObserver() = default;
  };

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  bool open(const FileSystem& fs, std::string_view nameField);  // false: no such file
  // A file named by a path, used as it is (not cut at a space, not upper-cased).
  bool openPath(const FileSystem& fs, const std::string& path);
  void openBytes(std::string_view bytes);                       // read a copy of `bytes`
  // The next record, padded with spaces to `length`; false at the end of the file.
  bool read(char* record, std::size_t length);
  // The same record without a copy where possible: its first `size` characters are at
  // `text`, the rest of the record being spaces. A plain line (the usual one) is shown where
  // it stands in the input buffer, valid until the next read or close; any other is read
  // into `spare` (`length` characters). The `length` bytes from `text` may all be loaded,
  // though those from `size` on are no part of the record.
  bool readView(char* spare, std::size_t length, const char*& text, std::size_t& size) {
    if (readPlainView(length, text, size)) return true;
    if (ended_) return false;
    text = spare;
    size = length;
    return readLine(spare, length);
  }
  // readView for a plain line only: false, with nothing consumed, for any other record and
  // at the end of the file.
  bool readPlainView(std::size_t length, const char*& text, std::size_t& size) {
    if (ended_) {
      tabOverflow_ = false;
      return false;
    }
    return readPlainViewOn(length, text, size);
  }
  // readPlainView while the data has not ended (dataEnded() false, the file open).
  bool readPlainViewOn(std::size_t length, const char*& text, std::size_t& size) {
    tabOverflow_ = false;
    text = cur_;
    return takePlainLine(length, size);
  }
  // No further record: the file is not open, or its data has ended.
  bool dataEnded() const { return ended_; }
  // Records up to this length can be read as plain lines.
  static constexpr std::size_t kPlainLength = 96;
  // Set when the last record read had text pushed past `length` by a tab expansion.
  bool lastRecordTabOverflow() const { return tabOverflow_; }
  void close();
  bool isOpen() const { return open_; }
  const std::string& name() const { return name_; }
  // A regular file (or bytes in memory): it can be read again from its start.
  bool regular() const { return regular_; }
  // Told of the bytes buffered now (all of them, for bytes in memory) and of every block
  // read from here on.
  void setObserver(BlockObserver* observer) {
    observer_ = observer;
    if (observer_ && end_ > cur_) observer_->block(cur_, static_cast<std::size_t>(end_ - cur_), offsetOf(cur_));
  }
  // The line (from 1, a CR LF counting as one line end) that holds the byte at `offset`:
  // anywhere in a regular file, within the bytes read last in any other.
  unsigned long long lineAt(unsigned long long offset) const;
  // A regular file: tells now of its first Ctrl-Z with text after it, not when the reading
  // reaches it (the reading then tells no more), so that a file read whole at its opening
  // and one read as a stream tell of it at the same moment.
  void tellStrayControlZNow();

 private:
  static bool isDropped(int c);
  bool takePlainLine(std::size_t length, std::size_t& size);
  bool readLine(char* record, std::size_t length);
  int next();  // the next byte, or -1 at the end
  int peek();
  bool readMore();
  std::size_t plainRun(std::size_t limit) const;
  void endFullRecord(bool endedByTab);
  bool dataEndsAt(const char* ctrlZ);
  bool onlyTailFromOffset(unsigned long long offset, unsigned long long& seen) const;
  void openedFile(const FileSystem& fs);
  void told(unsigned long long dropped);
  unsigned long long offsetOf(const char* p) const {
    return bufferOffset_ + static_cast<unsigned long long>(p - buffer_.data());
  }

  std::string name_;
  bool open_ = false;
  bool ended_ = true;  // no further record: not open, or the data has ended
  bool tabOverflow_ = false;
  bool regular_ = true;
  std::FILE* fp_ = nullptr;
  InputNotices* notices_ = nullptr;
  BlockObserver* observer_ = nullptr;
  // The buffered bytes are [cur_, end_); the byte at end_ is a NUL, so that a scan for the
  // first byte below 0x1B always stops within them or at their end.
  std::vector<char> buffer_;
  const char* cur_ = nullptr;
  const char* end_ = nullptr;
  unsigned long long bufferOffset_ = 0;  // the file offset of buffer_[0]
  // Line ends before buffer_[0] (kept for files that are no regular file only), and whether
  // the byte before it was a CR.
  unsigned long long lineEndsBefore_ = 0;
  bool crBefore_ = false;
  bool strayTold_ = false;
};

// Line ends in bytes[0, n), a CR LF counting once; `crBefore`: the byte before them was a
// CR (updated to whether the last of them is one).
unsigned long long countLineEnds(const char* bytes, std::size_t n, bool& crBefore);

// The common line, consumed here with its text left where it stands: one within the buffered
// bytes, holding no tab or other control character, and ended by LF, CR LF or CR, or longer
// than the record. Any other, and one whose line end may lie in the next buffer fill, is left
// to readLine(): false, nothing consumed. The NUL at end_ stops the scan where the buffered
// bytes end, and is no line end.
inline bool InputFile::takePlainLine(std::size_t length, std::size_t& size) {
  if (length > kPlainLength) return false;
  const std::size_t stop = firstControl(cur_, length + 1);
  if (stop > length) [[unlikely]] {
    // A full record with more text after it (buffered: the scan did not reach end_), which
    // comes back as the next record.
    size = length;
    cur_ += length;
    return true;
  }
  size = stop;
  const char c = cur_[stop];
  if (c == '\n') [[likely]] {
    cur_ += stop + 1;
    return true;
  }
  if (c != '\r' || cur_ + stop + 1 >= end_) return false;
  cur_ += cur_[stop + 1] == '\n' ? stop + 2 : stop + 1;
  return true;
}

// Writing: trailing spaces are removed; "after advancing n lines" writes n LF, the text, CR;
// "after advancing page" writes FF, the text, CR. The file appears whole or not at all: see
// PendingOutput and FileSystem::commitOutputs().
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { close(); }

  // Starts the file's new contents (the earlier file stays until they are put in place);
  // false when the file cannot be made.
  bool open(const FileSystem& fs, std::string_view name);
  void writeAfterLines(std::string_view text, int lines);
  void writeAfterPage(std::string_view text);
  void writeRaw(std::string_view bytes);  // bytes as they are (for files with LF line ends)
  // A line built in place, written as writeAfterLines(text, 1) writes it: lineText(room) gives
  // room for at most `room` characters (kMaxLineRoom at most), endLine(n) takes the first n of
  // them as the line's text. Nothing may be written to the file in between.
  static constexpr std::size_t kMaxLineRoom = 1024;
  char* lineText(std::size_t room) {
    if (pending_ + room + 2 > blockSize_) makeRoom(room);
    block_[pending_] = '\n';
    return &block_[pending_ + 1];
  }
  void endLine(std::size_t length) {
    char* text = &block_[pending_ + 1];
    while (length > 0 && text[length - 1] == ' ') --length;
    text[length] = '\r';
    if (fp_)
      pending_ += length + 2;
    else
      endLineElsewhere(length);
  }
  // Hands every byte written so far to the system; a write that fails sets failed(). Writes
  // are gathered, so a hook calls this before its last check of failed().
  void flush();
  // Flushes and closes; the contents are complete (outside a run they are put in place now).
  void close();
  bool isOpen() const { return open_; }
  bool failed() const { return failed_; }

 private:
  void put(std::string_view bytes);
  void writeBlock();
  void flushPending();
  void makeRoom(std::size_t room);
  void endLineElsewhere(std::size_t length);

  bool open_ = false;
  bool failed_ = false;
  std::FILE* fp_ = nullptr;
  std::string* memory_ = nullptr;
  const FileSystem* fs_ = nullptr;
  PendingOutput* output_ = nullptr;
  // Written, not yet handed to fp_ (for a memory file, only the line being built).
  std::unique_ptr<char[]> block_;
  std::size_t blockSize_ = 0;
  std::size_t pending_ = 0;
};

}  // namespace qm
