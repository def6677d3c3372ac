#include "runtime/files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#if __has_include(<unistd.h>)
#include <sys/stat.h>
#include <unistd.h>
#define QM_POSIX_FILES 1
#endif

#include "runtime/bytes.h"
#include "runtime/plain_line.h"
#include "runtime/simd.h"

namespace qm {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
// The plain-line path of a read loads up to kPlainLength + 32 bytes from the read position
// in whole 32-byte steps; the input buffer keeps kPadding bytes after its data so that those
// loads (and those that readView() allows its caller) stay inside it.
constexpr std::size_t kPadding = InputFile::kPlainLength + 32;
constexpr std::size_t kMaxNameLength = 66;
constexpr std::size_t kOutputBlock = 1 << 18;
// record[0, length) := the first n bytes of src (n <= length), then spaces. Only bytes of
// src before n rounded up to 16 are loaded.
void copyPadded(char* record, const char* src, std::size_t n, std::size_t length) {
  std::size_t k = 0;
  using namespace simd;
  for (; k + 16 <= n; k += 16) store(record + k, load(src + k));
  const Block spaces = splat(' ');
  if (k < n && k + 16 <= length) {
    // The block where the text ends: lanes below n keep it, the others become spaces.
    const Block keep = lessSigned(laneIndex(), splat(static_cast<char>(n - k)));
    store(record + k, bitOr(bitAnd(keep, load(src + k)), andNot(keep, spaces)));
    k += 16;
  }
  for (; k + 16 <= length; k += 16) store(record + k, spaces);
  for (; k < length; ++k) record[k] = k < n ? src[k] : ' ';
}

}  // namespace

std::string FileSystem::nameOf(std::string_view nameField) {
  std::size_t n = nameField.find(' ');
  if (n == std::string_view::npos) n = nameField.size();
  if (n > kMaxNameLength) n = kMaxNameLength;
  return std::string(nameField.substr(0, n));
}

bool FileSystem::exists(const std::string& name) const {
  if (name.empty()) return false;
  if (memory_) return memory_->files.count(name) != 0;
  // A folder of that name is no input file (it would open, then read as empty).
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) return false;
  std::FILE* fp = std::fopen(name.c_str(), "rb");
  if (!fp) return false;
  std::fclose(fp);
  return true;
}

std::string FileSystem::resolveInput(std::string_view nameField) const {
  std::string name = nameOf(nameField);
  if (exists(name)) return name;
  return upperCase(name);
}

bool InputFile::open(const FileSystem& fs, std::string_view nameField) {
  close();
  name_ = fs.resolveInput(nameField);
  if (name_.empty()) return false;
  if (MemoryFiles* mem = fs.memory()) {
    auto it = mem->files.find(name_);
    if (it == mem->files.end()) return false;
    openBytes(it->second);
    return true;
  }
  std::error_code ec;
  fp_ = std::fopen(name_.c_str(), "rb");
  if (!fp_) return false;
  if (std::filesystem::is_directory(name_, ec)) {
    std::fclose(fp_);
    fp_ = nullptr;
    return false;
  }
  buffer_.resize(kBufferSize + kPadding);
  cur_ = end_ = buffer_.data();
  buffer_[0] = '\0';
  open_ = true;
  ended_ = false;
  return true;
}

void InputFile::openBytes(std::string_view bytes) {
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
  }
  // A copy: the bytes may belong to a file that is rewritten while it is read.
  buffer_.assign(bytes.begin(), bytes.end());
  buffer_.resize(bytes.size() + kPadding);
  cur_ = buffer_.data();
  end_ = cur_ + bytes.size();
  buffer_[bytes.size()] = '\0';
  open_ = true;
  ended_ = false;
}

void InputFile::close() {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  open_ = false;
  ended_ = true;
  cur_ = end_ = nullptr;
}

int InputFile::peek() {
  if (cur_ == end_) {
    if (!fp_) return -1;
    std::size_t n = std::fread(buffer_.data(), 1, kBufferSize, fp_);
    if (n == 0) return -1;
    cur_ = buffer_.data();
    end_ = cur_ + n;
    buffer_[n] = '\0';
  }
  return static_cast<unsigned char>(*cur_);
}

// Control characters that a read drops: below 0x1B, except those that end a line, end the
// data or expand (tab).
bool InputFile::isDropped(int c) {
  return c >= 0 && c < 0x1B && c != '\t' && c != '\r' && c != '\n' && c != 0x1A;
}

int InputFile::next() {
  int c = peek();
  if (c >= 0) ++cur_;
  return c;
}

bool InputFile::read(char* record, std::size_t length) {
  const char* text;
  std::size_t size;
  if (!readView(record, length, text, size)) return false;
  if (text != record) copyPadded(record, text, size, length);
  return true;
}

// Any line, character by character where it must.
bool InputFile::readLine(char* record, std::size_t length) {
  std::memset(record, ' ', length);
  std::size_t pos = 0;
  bool started = false;
  for (;;) {
    // Ordinary characters (none below 0x1B) are copied as one run; the loop below handles
    // the one that ends the run.
    if (std::size_t run = plainRun(length - pos); run > 0) {
      std::memcpy(record + pos, cur_, run);
      cur_ += run;
      pos += run;
      started = true;
      if (pos >= length) {
        endFullRecord(false);
        return true;
      }
    }
    int c = next();
    if (c < 0) {
      ended_ = true;
      return started;
    }
    if (c == '\r') {
      if (peek() == '\n') next();
      return true;
    }
    if (c == '\n') return true;
    if (c == 0x1A) {
      ended_ = true;
      return started;
    }
    if (isDropped(c)) continue;
    started = true;
    if (c == '\t') {
      std::size_t to = (pos / 8 + 1) * 8;
      if (to > length) {
        to = length;
        tabOverflow_ = true;
      }
      pos = to;  // the record is already spaces
    } else {
      record[pos++] = static_cast<char>(c);
    }
    if (pos >= length) {
      endFullRecord(c == '\t');
      return true;
    }
  }
}

// The length of the run of ordinary characters at the read position, at most `limit` and
// within the buffered bytes.
std::size_t InputFile::plainRun(std::size_t limit) const {
  const char* p = cur_;
  const char* stop = cur_ + std::min<std::size_t>(limit, static_cast<std::size_t>(end_ - cur_));
  // Eight bytes at a time: a byte below 0x1B sets its high bit in (x - 0x1B..) & ~x.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  while (stop - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if (((x - kOnes * 0x1B) & ~x & kHigh) != 0) break;
    p += 8;
  }
  while (p < stop && static_cast<unsigned char>(*p) >= 0x1B) ++p;
  return static_cast<std::size_t>(p - cur_);
}

// After a full record: the line end right after it belongs to it (dropped characters in
// between do not count); anything else comes back as the next record, and when a tab
// filled the record, that text was pushed past it.
void InputFile::endFullRecord(bool endedByTab) {
  while (isDropped(peek())) next();
  int d = peek();
  if (d == '\r') {
    next();
    if (peek() == '\n') next();
  } else if (d == '\n') {
    next();
  } else if (d >= 0 && d != 0x1A && endedByTab) {
    tabOverflow_ = true;
  }
}

bool OutputFile::open(const FileSystem& fs, std::string_view name) {
  close();
  failed_ = false;
  pending_ = 0;
  makeRoom(0);  // the block, at the first open
  std::string n(name);
  if (MemoryFiles* mem = fs.memory()) {
    memory_ = &mem->files[n];
    memory_->clear();
    open_ = true;
    return true;
  }
  fp_ = openForRewrite(n);
  if (!fp_) fp_ = std::fopen(n.c_str(), "wb");
  if (!fp_) return false;
  // The block is the file's only buffer: unbuffered, the stream hands each block to the
  // system in one write, with no copy and no split at the stream's own buffer size.
  std::setvbuf(fp_, nullptr, _IONBF, 0);
  open_ = true;
  return true;
}

// Bytes for a real file gather in the block and go to the stream a block at a time, so
// that a line costs no library call. Every write but the last is one whole block, so the
// file is written in equal, aligned pieces.
void OutputFile::put(std::string_view bytes) {
  if (!open_) return;
  if (memory_) {
    memory_->append(bytes);
    return;
  }
  while (!bytes.empty()) {
    if (pending_ >= kOutputBlock) writeBlock();
    const std::size_t n = std::min(bytes.size(), kOutputBlock - pending_);
    std::memcpy(block_.get() + pending_, bytes.data(), n);
    pending_ += n;
    bytes.remove_prefix(n);
  }
}

// The first kOutputBlock bytes to the stream; what a line built past the block's end left
// after them moves to the front.
void OutputFile::writeBlock() {
  const std::size_t n = std::fwrite(block_.get(), 1, kOutputBlock, fp_);
  if (n != kOutputBlock) failed_ = true;
  written_ += n;  // what reached the file: after a short write the cut leaves no gap of zeros
  pending_ -= kOutputBlock;
  std::memmove(block_.get(), block_.get() + kOutputBlock, pending_);
}

void OutputFile::flushPending() {
  if (pending_ == 0) return;
  const std::size_t n = std::fwrite(block_.get(), 1, pending_, fp_);
  if (n != pending_) failed_ = true;
  written_ += n;
  pending_ = 0;
}

// A line's LF goes into the block at lineText(), its text after it and its CR at endLine().
// A memory file gets the whole line at endLine(), so its contents never lag behind. The
// block has room for one line beyond kOutputBlock, so a line is built whole where the
// previous one ended and the block is written once it is full.
void OutputFile::makeRoom(std::size_t room) {
  if (!block_) {  // a file never opened
    blockSize_ = kOutputBlock + kMaxLineRoom + 2;
    block_ = std::make_unique_for_overwrite<char[]>(blockSize_);  // each byte written before read
  }
  if (pending_ + room + 2 > blockSize_) {
    if (fp_ && pending_ >= kOutputBlock)
      writeBlock();
    else if (fp_)
      flushPending();
    else
      pending_ = 0;
  }
}

void OutputFile::endLineElsewhere(std::size_t length) {
  if (open_ && memory_) memory_->append(&block_[pending_], length + 2);
}

void OutputFile::writeAfterLines(std::string_view text, int lines) {
  text = trimmed(text.data(), text.size());
  // The usual line, one LF before it, goes to the block in one piece.
  if (lines == 1 && text.size() <= kMaxLineRoom) {
    std::memcpy(lineText(text.size()), text.data(), text.size());
    endLine(text.size());
    return;
  }
  for (int i = 0; i < lines; ++i) put("\n");
  put(text);
  put("\r");
}

void OutputFile::writeAfterPage(std::string_view text) {
  text = trimmed(text.data(), text.size());
  put("\f");
  put(text);
  put("\r");
}

void OutputFile::writeRaw(std::string_view bytes) { put(bytes); }

void OutputFile::flush() {
  if (!fp_) return;
  flushPending();
  if (std::fflush(fp_) != 0) failed_ = true;
  cutOldTail();
}

// An existing regular file is written over in place and cut to the new length at the end,
// instead of being emptied when it is opened: emptying a file frees its blocks (and waits
// for their writing-back), and the new contents would at once take as many again. The
// file's contents at the end are the same. Anything else (a new file, a device, a pipe,
// a file that cannot be read back) is opened the usual way.
std::FILE* OutputFile::openForRewrite(const std::string& name) {
  cut_ = false;
  written_ = 0;
#if defined(QM_POSIX_FILES)
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return nullptr;
  std::FILE* fp = std::fopen(name.c_str(), "r+b");
  if (!fp) return nullptr;
  if (::fstat(::fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(fp);
    return nullptr;
  }
  cut_ = true;
  return fp;
#else
  (void)name;
  return nullptr;
#endif
}

// What is left of the old contents past the bytes written goes (once all of them are).
void OutputFile::cutOldTail() {
  if (!cut_) return;
#if defined(QM_POSIX_FILES)
  if (::ftruncate(::fileno(fp_), static_cast<off_t>(written_)) != 0) failed_ = true;
#endif
  cut_ = false;
}

void OutputFile::close() {
  if (fp_) {
    flushPending();
    if (std::fflush(fp_) != 0) failed_ = true;
    cutOldTail();
    if (std::fclose(fp_) != 0) failed_ = true;
  }
  fp_ = nullptr;
  memory_ = nullptr;
  open_ = false;
}

}  // namespace qm
