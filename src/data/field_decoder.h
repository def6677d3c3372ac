// One item's bytes to its value's text: zoned and packed decimal, binary, hexadecimal and IEEE
// floating point, national and double-byte text, characters of the code page. A value that
// is not valid for its picture gives a fault and no text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/code_page.h"
#include "data/record_model.h"

namespace qm::data {

enum class Fault : unsigned char {
  None,
  NotDigit,        // a byte of a zoned item that is no digit
  Spaces,          // a numeric item of spaces only
  BadSign,         // a sign byte (or separate sign) that is no sign
  UnsignedNegative,  // a negative sign in an item without S
  BadNibble,       // a packed digit nibble above 9
  BadPackedSign,   // a packed sign nibble that is a digit
  BadCharacter,    // a byte that is no character of the encoding
  NotANumber,      // an IEEE infinity or NaN
  CountOutOfRange, // an OCCURS DEPENDING ON count outside the table's bounds
  PastEnd,         // the item lies past the end of a shorter record
  kCount
};
// "not a digit", "spaces", ...: the report's words.
std::string_view faultText(Fault f);

// A growing text buffer that the decoders write into without a call per byte.
class TextOut {
 public:
  char* room(std::size_t n) {
    if (size_ + n > data_.size()) data_.resize(std::max(data_.size() * 2, size_ + n + 4096));
    return data_.data() + size_;
  }
  void commit(std::size_t n) { size_ += n; }
  void add(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    size_ += s.size();
  }
  void add(char c) {
    *room(1) = c;
    ++size_;
  }
  std::size_t size() const { return size_; }
  void resize(std::size_t n) { size_ = n; }  // only to cut back
  const char* data() const { return data_.data(); }
  char* data() { return data_.data(); }
  std::string_view view() const { return std::string_view(data_.data(), size_); }
  void clear() { size_ = 0; }

 private:
  std::string data_;
  std::size_t size_ = 0;
};

// What a value is, for the writers: JSON writes numbers bare and text quoted.
enum class ValueType : unsigned char { Number, Text, Hex };

class FieldDecoder {
 public:
  explicit FieldDecoder(const CodePage& cp) : cp_(cp) {}
  ~FieldDecoder();
  FieldDecoder(const FieldDecoder&) = delete;
  FieldDecoder& operator=(const FieldDecoder&) = delete;

  // Appends the value of `f` from its `f.size` bytes at `p`; on a fault nothing is appended.
  // `type` tells how the text is to be written.
  Fault decode(const DataField& f, const unsigned char* p, TextOut& out, ValueType& type);
  // After a text value: the CodePage classes of its characters together (kCsvSpecial,
  // kJsonSpecial), so that a writer looks for quotes and escapes only where there are some.
  unsigned char textClass() const { return textClass_; }
  // The value of a numeric item as an integer (its implied point ignored), for counts.
  Fault integer(const DataField& f, const unsigned char* p, std::int64_t& value);

 private:
  Fault zoned(const DataField& f, const unsigned char* p, char* digits, bool& negative);
  Fault packed(const DataField& f, const unsigned char* p, char* digits, bool& negative);
  Fault text(const DataField& f, const unsigned char* p, TextOut& out);
  Fault national(const DataField& f, const unsigned char* p, TextOut& out);
  Fault dbcs(const DataField& f, const unsigned char* p, TextOut& out);
  Fault floating(const DataField& f, const unsigned char* p, TextOut& out);

  const CodePage& cp_;
  void* dbcs_ = nullptr;  // iconv descriptor for double-byte text, opened at first use
  bool dbcsFailed_ = false;
  unsigned char textClass_ = 0;
  std::string digits_;
  std::string scratch_;
};

// The exact decimal text of an unsigned digit string with `scale` digits after the point
// (a negative scale appends zeros): leading zeros dropped, "0" for zero, "-" when negative.
void formatDecimal(const char* digits, std::size_t n, bool negative, int scale, TextOut& out);

// Two hex digits per byte.
void appendHex(const unsigned char* p, std::size_t n, TextOut& out);

// A numeric value given as text (a --when VALUE), in the form formatDecimal writes for
// `scale`; false when it is no number.
bool normalizeNumber(std::string_view text, int scale, std::string& out);

}  // namespace qm::data
