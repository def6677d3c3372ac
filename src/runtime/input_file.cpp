// InputFile: line-sequential records read through a buffer of its own.
#include "runtime/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

// The POSIX calls are there (the includes above): the file kinds come from stat.
#define QM_POSIX_FILES 1

#include "runtime/plain_line.h"
#include "runtime/simd.h"

namespace qm {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
// The plain-line path of a read loads up to kPlainLength + 32 bytes from the read position
// in whole 32-byte steps; the input buffer keeps kPadding bytes after its data so that those
// loads (and those that readView() allows its caller) stay inside it.
constexpr std::size_t kPadding = InputFile::kPlainLength + 32;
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

unsigned long long countLineEnds(const char* bytes, std::size_t n, bool& crBefore) {
  if (n == 0) return 0;
  unsigned long long lf = 0, cr = 0, crlf = 0;
  for (std::size_t i = 0; i < n; ++i) {
    lf += bytes[i] == '\n';
    cr += bytes[i] == '\r';
  }
  for (std::size_t i = 1; i < n; ++i) crlf += bytes[i - 1] == '\r' && bytes[i] == '\n';
  if (crBefore && bytes[0] == '\n') ++crlf;
  crBefore = bytes[n - 1] == '\r';
  return lf + cr - crlf;
}

bool InputFile::open(const FileSystem& fs, std::string_view nameField) {
  return openPath(fs, fs.resolveInput(nameField));
}

bool InputFile::openPath(const FileSystem& fs, const std::string& path) {
  close();
  name_ = path;
  // Every file read is noted, so that no output of the run replaces it; one that cannot be
  // opened is named by error 013.
  auto missing = [&] {
    fs.noteMissing(name_);
    return false;
  };
  if (name_.empty()) return missing();
  if (MemoryFiles* mem = fs.memory()) {
    auto it = mem->files.find(name_);
    if (it == mem->files.end()) return missing();
    openBytes(it->second);
    openedFile(fs);
    return true;
  }
  fp_ = std::fopen(name_.c_str(), "rb");
  if (!fp_) return missing();
  regular_ = true;
#if defined(QM_POSIX_FILES)
  struct stat st {};
  if (::fstat(::fileno(fp_), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(fp_);
    fp_ = nullptr;
    return missing();
  }
  regular_ = S_ISREG(st.st_mode);
#else
  std::error_code ec;
  if (std::filesystem::is_directory(name_, ec)) {
    std::fclose(fp_);
    fp_ = nullptr;
    return missing();
  }
#endif
  buffer_.resize(kBufferSize + kPadding);
  cur_ = end_ = buffer_.data();
  buffer_[0] = '\0';
  bufferOffset_ = 0;
  open_ = true;
  ended_ = false;
  openedFile(fs);
  return true;
}

void InputFile::openedFile(const FileSystem& fs) {
  notices_ = fs.notices();
  fs.noteInput(name_);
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
  bufferOffset_ = 0;
  regular_ = true;
  open_ = true;
  ended_ = false;
}

void InputFile::close() {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  open_ = false;
  ended_ = true;
  cur_ = end_ = nullptr;
  notices_ = nullptr;
  observer_ = nullptr;
  lineEndsBefore_ = 0;
  crBefore_ = false;
  strayTold_ = false;
}

// More bytes after end_, keeping those from cur_ on (moved to the front of the buffer, which
// grows when they fill it); false at the end of the file.
bool InputFile::readMore() {
  if (!fp_) return false;
  const std::size_t consumed = static_cast<std::size_t>(cur_ - buffer_.data());
  const std::size_t kept = static_cast<std::size_t>(end_ - cur_);
  if (!regular_) lineEndsBefore_ += countLineEnds(buffer_.data(), consumed, crBefore_);
  bufferOffset_ += consumed;
  if (consumed > 0) std::memmove(buffer_.data(), cur_, kept);
  if (kept + kBufferSize + kPadding > buffer_.size()) buffer_.resize(kept + kBufferSize + kPadding);
  const std::size_t n = std::fread(buffer_.data() + kept, 1, kBufferSize, fp_);
  cur_ = buffer_.data();
  end_ = cur_ + kept + n;
  buffer_[kept + n] = '\0';
  if (n > 0 && observer_) observer_->block(buffer_.data() + kept, n, bufferOffset_ + kept);
  return n > 0;
}

int InputFile::peek() {
  if (cur_ == end_ && !readMore()) return -1;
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

namespace {
// What may follow a Ctrl-Z that ends the data: more of them, line ends, dropped characters.
bool isTailByte(unsigned char c) { return c < 0x1B && c != '\t'; }
}  // namespace

// Whether the Ctrl-Z just consumed (at ctrlZ) ends the data: nothing but tail bytes follow it
// to the end of the file. Nothing is consumed; a file that is no regular file is read ahead
// into the buffer for it.
bool InputFile::dataEndsAt(const char* ctrlZ) {
  const unsigned long long at = offsetOf(ctrlZ);
  const char* p = cur_;
  for (;;) {
    while (p < end_ && isTailByte(static_cast<unsigned char>(*p))) ++p;
    if (p < end_) break;  // text follows
    if (!fp_) return true;
    if (regular_) {
      unsigned long long seen = 0;
      if (onlyTailFromOffset(offsetOf(end_), seen)) return true;
      break;
    }
    // A pipe or a device: read on, keeping what is buffered. A million tail bytes end it.
    const std::size_t done = static_cast<std::size_t>(p - cur_);
    if (offsetOf(end_) - at > kMaxDroppedRun) {
      told(offsetOf(end_) - at);
      return true;
    }
    if (!readMore()) return true;
    p = cur_ + done;
  }
  if (!strayTold_) {
    strayTold_ = true;
    if (notices_) notices_->strayControlZ(name_, lineAt(at));
  }
  return false;
}

// A regular file read from `offset` to its end (without moving the reading position): true
// when it holds tail bytes only.
bool InputFile::onlyTailFromOffset(unsigned long long offset, unsigned long long& seen) const {
#if defined(QM_POSIX_FILES)
  char block[1 << 14];
  const int fd = ::fileno(fp_);
  for (;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(offset + seen));
    if (n <= 0) return true;
    for (ssize_t i = 0; i < n; ++i)
      if (!isTailByte(static_cast<unsigned char>(block[i]))) return false;
    seen += static_cast<unsigned long long>(n);
  }
#else
  (void)offset;
  (void)seen;
  return true;
#endif
}

// The first Ctrl-Z is taken as a control character exactly when a byte that is no tail byte
// follows it somewhere; no later one is, when it is not.
void InputFile::tellStrayControlZNow() {
  if (!regular_ || strayTold_ || !open_) return;
  unsigned long long firstZ = 0;
  bool seenZ = false;
  const auto scan = [&](const char* bytes, std::size_t n, unsigned long long offset) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1A) {
        if (!seenZ) firstZ = offset + i;
        seenZ = true;
      } else if (seenZ && !isTailByte(c)) {
        return true;
      }
    }
    return false;
  };
  bool found = false;
  if (!fp_) {
    found = scan(buffer_.data(), static_cast<std::size_t>(end_ - buffer_.data()), 0);
  } else {
#if defined(QM_POSIX_FILES)
    char block[1 << 14];
    const int fd = ::fileno(fp_);
    for (unsigned long long at = 0; !found;) {
      const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(at));
      if (n <= 0) break;
      found = scan(block, static_cast<std::size_t>(n), at);
      at += static_cast<unsigned long long>(n);
    }
#endif
  }
  if (!found) return;
  strayTold_ = true;
  if (notices_) notices_->strayControlZ(name_, lineAt(firstZ));
}

unsigned long long InputFile::lineAt(unsigned long long offset) const {
  bool cr = false;
  if (!fp_) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(offset), static_cast<std::size_t>(end_ - buffer_.data()));
    return countLineEnds(buffer_.data(), n, cr) + 1;
  }
  if (!regular_) {
    cr = crBefore_;
    const std::size_t n = offset > bufferOffset_ ? static_cast<std::size_t>(offset - bufferOffset_) : 0;
    return lineEndsBefore_ + countLineEnds(buffer_.data(), std::min<std::size_t>(n, static_cast<std::size_t>(end_ - buffer_.data())), cr) + 1;
  }
  unsigned long long ends = 0;
#if defined(QM_POSIX_FILES)
  char block[1 << 14];
  const int fd = ::fileno(fp_);
  for (unsigned long long at = 0; at < offset;) {
    const std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(sizeof block, offset - at));
    const ssize_t n = ::pread(fd, block, want, static_cast<off_t>(at));
    if (n <= 0) break;
    ends += countLineEnds(block, static_cast<std::size_t>(n), cr);
    at += static_cast<unsigned long long>(n);
  }
#endif
  return ends + 1;
}

void InputFile::told(unsigned long long dropped) {
  ended_ = true;
  if (notices_) notices_->noText(name_, dropped);
}

// Any line, character by character where it must.
bool InputFile::readLine(char* record, std::size_t length) {
  std::memset(record, ' ', length);
  std::size_t pos = 0;
  bool started = false;
  unsigned long long dropped = 0;  // control bytes since this read began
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
    if (c == 0x1A && dataEndsAt(cur_ - 1)) {
      ended_ = true;
      return started;
    }
    if (c == 0x1A || isDropped(c)) {
      // A file without end (a device, a pipe) that gives nothing but control bytes.
      if (++dropped >= kMaxDroppedRun && !regular_) {
        told(dropped);
        return started;
      }
      continue;
    }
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
// filled the record, that text was pushed past it. (Endless dropped characters are left
// to the next read, which bounds them.)
void InputFile::endFullRecord(bool endedByTab) {
  for (unsigned long long n = 0; n < kMaxDroppedRun && isDropped(peek()); ++n) next();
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

}  // namespace qm
