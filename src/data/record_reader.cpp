#include "data/record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qm::data {

namespace {

std::string hex(const unsigned char* p, std::size_t n) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

std::string num(std::uint64_t v) { return std::to_string(v); }

}  // namespace

RecordReader::~RecordReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool RecordReader::open(const std::string& path, const Settings& settings, LengthOf lengthOf,
                        std::string& error) {
  s_ = settings;
  lengthOf_ = std::move(lengthOf);
  fd_ = ::open(path.c_str(), O_RDONLY);
  if (fd_ < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd_, &st) == 0) fileSize_ = static_cast<std::uint64_t>(st.st_size);
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  rangeEnd_ = s_.length > UINT64_MAX - s_.offset ? UINT64_MAX : s_.offset + s_.length;
  filePos_ = readPos_ = s_.offset;
  if (s_.offset > 0) {
    if (::lseek(fd_, static_cast<off_t>(s_.offset), SEEK_SET) < 0) {
      error = path + ": cannot start at byte " + num(s_.offset);
      return false;
    }
    if (s_.format == RecordFormat::Fixed && s_.recordLength > 0)
      number_ = s_.offset / static_cast<std::uint64_t>(s_.recordLength) + 1;
    // A range that starts inside a line begins with the next line: the line belongs to the
    // range it starts in.
    if (s_.format == RecordFormat::Text) {
      unsigned char before = '\n';
      if (::pread(fd_, &before, 1, static_cast<off_t>(s_.offset - 1)) == 1 && before != '\n')
        skipping_ = true;
    }
  }
  firstNumber_ = number_;
  for (auto& b : buffers_) b.resize(s_.blockSize);
  return true;
}

void RecordReader::stop(std::string problem) {
  problems_.push_back(std::move(problem));
  stopped_ = true;
  done_ = true;
}

bool RecordReader::fill(std::vector<unsigned char>& into, std::size_t keep) {
  filled_ = keep;
  while (!eof_ && filled_ < into.size()) {
    const ssize_t n = ::read(fd_, into.data() + filled_, into.size() - filled_);
    if (n < 0) {
      if (errno == EINTR) continue;
      readFailed_ = true;
      stop(std::string("the file cannot be read past byte ") + num(readPos_) + ": " +
           std::strerror(errno));
      return false;
    }
    if (n == 0) eof_ = true;
    filled_ += static_cast<std::size_t>(n);
    readPos_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool RecordReader::next(std::vector<RecordRef>& refs, const unsigned char*& base) {
  refs.clear();
  if (done_ || fd_ < 0) return false;
  // The unframed tail of the block before goes to the front of the other buffer, which no
  // one reads any more; the block before stays where it is while it is decoded.
  std::vector<unsigned char>& from = buffers_[current_];
  std::vector<unsigned char>& to = buffers_[current_ ^ 1];
  const std::size_t keep = filled_ - consumed_;
  if (to.size() < keep + s_.blockSize / 2) to.resize(keep + s_.blockSize);
  if (keep > 0) std::memcpy(to.data(), from.data() + consumed_, keep);
  filePos_ += consumed_;
  current_ ^= 1;
  consumed_ = 0;
  if (!fill(to, keep)) return false;
  while (true) {
    consumed_ = frame(to, filled_, refs);
    if (!refs.empty()) {
      base = to.data();
      return true;
    }
    if (done_) return false;
    // Nothing complete yet: the bytes passed over go, and a record longer than the buffer
    // makes it grow.
    if (consumed_ > 0) {
      std::memmove(to.data(), to.data() + consumed_, filled_ - consumed_);
      filePos_ += consumed_;
      filled_ -= consumed_;
      consumed_ = 0;
    } else if (eof_) {
      done_ = true;
      return false;
    }
    if (filled_ == to.size()) to.resize(to.size() * 2);
    if (!fill(to, filled_)) return false;
  }
}

std::size_t RecordReader::frame(const std::vector<unsigned char>& b, std::size_t filled,
                                std::vector<RecordRef>& refs) {
  std::size_t pos = 0;
  while (!done_) {
    const std::uint64_t at = filePos_ + pos;
    const std::size_t avail = filled - pos;
    const unsigned char* p = b.data() + pos;
    if (at >= rangeEnd_ && !skipping_) {
      done_ = true;
      break;
    }
    if (avail == 0) {
      if (eof_) done_ = true;
      break;
    }
    switch (s_.format) {
      case RecordFormat::Fixed: {
        std::int64_t len = s_.recordLength;
        if (len <= 0) len = lengthOf_(p, avail);
        if (len < 0 || avail < static_cast<std::size_t>(len)) {
          if (!eof_) return pos;
          if (s_.recordLength > 0)
            problems_.push_back("the file's size, " + num(fileSize_) +
                                " bytes, is not a multiple of the record length " +
                                num(static_cast<std::uint64_t>(s_.recordLength)) + ": the last " +
                                num(avail) + " bytes (from byte " + num(at) + ") are not read");
          else
            problems_.push_back("the last " + num(avail) + " bytes (from byte " + num(at) +
                                ") do not hold a whole record: not read");
          done_ = true;
          return filled;
        }
        if (len == 0) len = 1;  // never stand still
        refs.push_back({number_++, at, pos, static_cast<std::size_t>(len)});
        pos += static_cast<std::size_t>(len);
        break;
      }
      case RecordFormat::Variable:
      case RecordFormat::GnuCobolVariable: {
        if (avail < 4) {
          if (!eof_) return pos;
          stop("record " + num(number_) + " at byte " + num(at) + ": " + num(avail) +
               " bytes are left, too few for an RDW: not read");
          return filled;
        }
        const std::size_t len = ((std::size_t{p[0]} << 8) | p[1]) +
                                (s_.format == RecordFormat::GnuCobolVariable ? 4 : 0);
        if (len < 4 || p[2] != 0 || p[3] != 0) {
          stop("record " + num(number_) + " at byte " + num(at) + ": the RDW " + hex(p, 4) +
               " is not valid (a length of at least 4 and two zero bytes): the rest of the "
               "file, " + num(fileSize_ - at) + " bytes, is not read");
          return filled;
        }
        if (avail < len) {
          if (!eof_) return pos;
          stop("record " + num(number_) + " at byte " + num(at) + ": the RDW gives " + num(len) +
               " bytes, but the file ends after " + num(avail) + ": not read");
          return filled;
        }
        refs.push_back({number_++, at + 4, pos + 4, len - 4});
        pos += len;
        break;
      }
      case RecordFormat::VariableBlocked: {
        if (avail < 4) {
          if (!eof_) return pos;
          stop("block at byte " + num(at) + ": " + num(avail) +
               " bytes are left, too few for a BDW: not read");
          return filled;
        }
        std::size_t blen;
        if (p[0] & 0x80) {  // a large block's 4-byte length
          blen = ((std::size_t{p[0]} & 0x7F) << 24) | (std::size_t{p[1]} << 16) |
                 (std::size_t{p[2]} << 8) | p[3];
        } else {
          blen = (std::size_t{p[0]} << 8) | p[1];
          if (p[2] != 0 || p[3] != 0) blen = 0;
        }
        // A block is held whole: one larger than 64 MB is taken for no BDW.
        if (blen < 8 || blen > (std::size_t{64} << 20)) {
          stop("block at byte " + num(at) + " (record " + num(number_) + "): the BDW " +
               hex(p, 4) + " is not valid: the rest of the file, " + num(fileSize_ - at) +
               " bytes, is not read");
          return filled;
        }
        if (avail < blen) {
          if (!eof_) return pos;
          stop("block at byte " + num(at) + ": the BDW gives " + num(blen) +
               " bytes, but the file ends after " + num(avail) + ": not read");
          return filled;
        }
        // The records of the block, each with its RDW, must fill it exactly.
        std::size_t r = 4;
        const std::size_t keptRefs = refs.size();
        const std::uint64_t keptNumber = number_;
        while (r < blen) {
          const unsigned char* q = p + r;
          const std::size_t len = blen - r >= 4 ? ((std::size_t{q[0]} << 8) | q[1]) : 0;
          if (blen - r < 4 || len < 4 || q[2] != 0 || q[3] != 0 || len > blen - r) {
            refs.resize(keptRefs);
            number_ = keptNumber;
            stop("block at byte " + num(at) + ", record " + num(number_ + 0) + " at byte " +
                 num(at + r) + ": the RDW " + hex(q, blen - r >= 4 ? 4 : blen - r) +
                 " does not fit the block of " + num(blen) + " bytes: the rest of the file, " +
                 num(fileSize_ - at) + " bytes, is not read");
            return filled;
          }
          refs.push_back({number_++, at + r + 4, pos + r + 4, len - 4});
          r += len;
        }
        pos += blen;
        break;
      }
      case RecordFormat::Text: {
        const std::size_t look = avail < s_.longestLine + 1 ? avail : s_.longestLine + 1;
        const void* nl = std::memchr(p, '\n', look);
        if (skipping_) {
          if (nl) {
            pos += static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - p) + 1;
            skipping_ = false;
          } else {
            pos += look;  // all of it belongs to the line passed over
          }
          break;
        }
        std::size_t len;
        std::size_t next;
        if (nl) {
          len = static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - p);
          next = len + 1;
        } else if (avail > s_.longestLine) {
          len = s_.longestLine;
          next = len;
          skipping_ = true;
          ++cutLines_;
        } else if (eof_) {
          len = avail;  // a last line without its line end
          next = avail;
        } else {
          return pos;
        }
        const std::size_t textLen = len > 0 && p[len - 1] == '\r' && nl ? len - 1 : len;
        refs.push_back({number_++, at, pos, textLen});
        pos += next;
        break;
      }
    }
  }
  return pos;
}

}  // namespace qm::data
