// The records of a data file: fixed length, variable with a record descriptor word (RDW),
// variable blocked with a block descriptor word (BDW), or lines of text. The file is read in
// large blocks, never whole; each call hands over the records that lie complete in one block.
// A file whose structure stops making sense is read up to that point, and the reader says
// where and why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm::data {

// Variable: the mainframe's RDW, whose length counts its own 4 bytes; GnuCobolVariable:
// GnuCOBOL's record header of the same shape (its default variable sequential format), whose
// length counts the data only.
enum class RecordFormat : unsigned char { Fixed, Variable, GnuCobolVariable, VariableBlocked, Text };

struct RecordRef {
  std::uint64_t number;      // from 1 (from the first record of the range for --offset)
  std::uint64_t fileOffset;  // of the record's data (after its RDW)
  std::size_t start;         // in the block
  std::size_t length;
};

class RecordReader {
 public:
  struct Settings {
    RecordFormat format = RecordFormat::Fixed;
    std::int64_t recordLength = 0;  // fixed: the length of every record; 0: from the data
    std::uint64_t offset = 0;       // the range: records that start in [offset, offset+length)
    std::uint64_t length = UINT64_MAX;
    std::size_t blockSize = 8u << 20;
    std::size_t longestLine = 1u << 20;  // text: a longer line is cut there
  };
  // Fixed records whose length follows from their data (OCCURS DEPENDING ON): the length of
  // the record at `p` from its `available` bytes, or -1 when it needs more bytes than that.
  using LengthOf = std::function<std::int64_t(const unsigned char* p, std::size_t available)>;

  RecordReader() = default;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader();

  // False with `error` set when the file cannot be opened.
  bool open(const std::string& path, const Settings& settings, LengthOf lengthOf,
            std::string& error);
  // The records of the next block; `base` is valid until the second call after this one
  // (so that one block can be decoded while the next is read). False at the end.
  bool next(std::vector<RecordRef>& refs, const unsigned char*& base);

  std::uint64_t fileSize() const { return fileSize_; }
  // What did not make sense, in the order found; the reading ended at the first that
  // `stopped` says ended it.
  const std::vector<std::string>& problems() const { return problems_; }
  bool stopped() const { return stopped_; }
  bool readFailed() const { return readFailed_; }
  std::uint64_t records() const { return number_ - firstNumber_; }
  std::uint64_t firstNumber() const { return firstNumber_; }
  std::uint64_t cutLines() const { return cutLines_; }

 private:
  bool fill(std::vector<unsigned char>& into, std::size_t keep);
  // Frames the records from `pos`; returns where the first incomplete one starts.
  std::size_t frame(const std::vector<unsigned char>& b, std::size_t filled,
                    std::vector<RecordRef>& refs);
  void stop(std::string problem);

  int fd_ = -1;
  Settings s_;
  LengthOf lengthOf_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t filePos_ = 0;    // file offset of the current block's first byte
  std::uint64_t readPos_ = 0;    // next byte to read from the file
  std::uint64_t rangeEnd_ = 0;
  bool eof_ = false;
  bool done_ = false;
  bool stopped_ = false;
  bool readFailed_ = false;
  bool skipping_ = false;        // text: passing over the rest of a cut line (or a split's head)
  std::vector<unsigned char> buffers_[2];
  int current_ = 0;
  std::size_t filled_ = 0;       // bytes held in the current buffer
  std::size_t consumed_ = 0;     // of them, framed
  std::uint64_t number_ = 1;
  std::uint64_t firstNumber_ = 1;
  std::uint64_t cutLines_ = 0;
  std::vector<std::string> problems_;
};

}  // namespace qm::data
