// The character sets of data files: the EBCDIC code pages of the mainframe and the ASCII
// family. A code page is turned into byte tables once (from the C library's iconv for the
// EBCDIC ones); decoding is then a table look-up per byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::data {

enum class CharsetFamily : unsigned char { Ebcdic, Ascii, Latin1, Utf8 };

class CodePage {
 public:
  // Builds the tables for a name such as "cp037", "037", "IBM-1047", "1140", "ascii",
  // "latin1", "iso-8859-1", "utf8" (any case). False, with `error` set, for a name it does not
  // know or a table the system cannot make.
  bool load(std::string_view name, std::string& error);

  CharsetFamily family() const { return family_; }
  bool ebcdic() const { return family_ == CharsetFamily::Ebcdic; }
  const std::string& name() const { return name_; }      // "cp037", "ascii", ...
  const std::string& iconvName() const { return iconv_; }  // "IBM037", "ASCII", ...

  // One byte as UTF-8: `length` bytes at `text`.
  struct Char {
    char text[3];
    unsigned char length;
  };
  const Char& decode(unsigned char b) const { return chars_[b]; }
  // False for a byte that stands for no character (above 0x7F in ASCII).
  bool valid(unsigned char b) const { return valid_[b]; }
  // What a byte's character is, for the text loop: kWide for one that is not a single valid
  // UTF-8 byte; kCsvSpecial and kJsonSpecial for those that CSV must quote and JSON escape.
  static constexpr unsigned char kWide = 1, kCsvSpecial = 2, kJsonSpecial = 4;
  unsigned char charClass(unsigned char b) const { return class_[b]; }
  // The character of a byte whose class has no kWide.
  char narrow(unsigned char b) const { return narrow_[b]; }

  // Zoned decimal. digit(b): the digit of a byte that holds a plain digit, else -1.
  int digit(unsigned char b) const { return digit_[b]; }
  // The byte that carries an embedded sign: its digit (0-9) and sign, or -1 when it is neither.
  // sign: +1 positive, -1 negative, 0 unsigned (a plain digit).
  struct SignedDigit {
    signed char digit;
    signed char sign;
  };
  const SignedDigit& signedDigit(unsigned char b) const { return signed_[b]; }
  unsigned char plus() const { return plus_; }
  unsigned char minus() const { return minus_; }
  unsigned char space() const { return space_; }

  // Text in this code page from UTF-8 (for values given on the command line and for tests);
  // false when a character has no byte here.
  bool encode(std::string_view utf8, std::string& out) const;

 private:
  void buildZoned();

  CharsetFamily family_ = CharsetFamily::Ascii;
  std::string name_;
  std::string iconv_;
  Char chars_[256];
  bool valid_[256];
  unsigned char class_[256];
  char narrow_[256];
  signed char digit_[256];
  SignedDigit signed_[256];
  std::uint32_t codePoint_[256];  // for encode()
  unsigned char plus_ = '+', minus_ = '-', space_ = ' ';
};

// Appends the UTF-8 form of a code point (a surrogate or a value past U+10FFFF is not one).
void appendUtf8(std::uint32_t cp, std::string& out);

}  // namespace qm::data
