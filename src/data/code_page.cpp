#include "data/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace qm::data {

namespace {

// The EBCDIC code pages offered: 037 (US, Canada), 273 (Germany, Austria), 277 (Denmark,
// Norway), 278 (Finland, Sweden), 280 (Italy), 284 (Spain), 285 (UK), 297 (France), 500
// (international), 1047 (Latin-1 open systems), and 1140-1149, the same countries with the
// euro sign.
constexpr int kEbcdicPages[] = {37,   273,  277,  278,  280,  284,  285,  297,  500,  1047,
                                1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The number of an EBCDIC page name: "cp037", "ibm-037", "ibm037", "ebcdic-037", "037", "37".
int ebcdicNumber(const std::string& name) {
  std::string_view s = name;
  for (std::string_view prefix : {"cp", "ibm-", "ibm", "ebcdic-", "ebcdic"})
    if (s.substr(0, prefix.size()) == prefix) {
      s.remove_prefix(prefix.size());
      break;
    }
  if (s.empty() || s.size() > 5) return -1;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  for (int page : kEbcdicPages)
    if (page == n) return n;
  return -1;
}

// The code point of every byte, by one iconv conversion of all 256 bytes to UTF-32BE.
bool iconvTable(const std::string& from, std::uint32_t* out, bool* valid) {
  iconv_t cd = iconv_open("UTF-32BE", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char res[8];
    char* inp = &in;
    std::size_t inLeft = 1;
    char* outp = reinterpret_cast<char*>(res);
    std::size_t outLeft = sizeof res;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (r == static_cast<std::size_t>(-1) || outLeft != 4) {
      out[b] = 0xFFFD;
      valid[b] = false;
    } else {
      out[b] = (std::uint32_t{res[0]} << 24) | (std::uint32_t{res[1]} << 16) |
               (std::uint32_t{res[2]} << 8) | res[3];
      valid[b] = true;
    }
  }
  iconv_close(cd);
  return true;
}

}  // namespace

void appendUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool CodePage::load(std::string_view given, std::string& error) {
  const std::string name = lower(given);
  if (name == "ascii" || name == "us-ascii") {
    family_ = CharsetFamily::Ascii;
    name_ = "ascii";
    iconv_ = "ASCII";
  } else if (name == "latin1" || name == "latin-1" || name == "iso-8859-1" || name == "iso8859-1") {
    family_ = CharsetFamily::Latin1;
    name_ = "latin1";
    iconv_ = "ISO-8859-1";
  } else if (name == "utf8" || name == "utf-8") {
    family_ = CharsetFamily::Utf8;
    name_ = "utf8";
    iconv_ = "UTF-8";
  } else if (const int page = ebcdicNumber(name); page > 0) {
    family_ = CharsetFamily::Ebcdic;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", page);
    name_ = std::string("cp") + buf;
    iconv_ = std::string("IBM") + buf;
  } else {
    error = "unknown encoding '" + std::string(given) +
            "' (cp037, cp273, cp277, cp278, cp280, cp284, cp285, cp297, cp500, cp1047, "
            "cp1140-cp1149, ascii, latin1, utf8)";
    return false;
  }
  if (family_ == CharsetFamily::Ebcdic) {
    if (!iconvTable(iconv_, codePoint_, valid_)) {
      error = "the system has no table for " + iconv_ + " (iconv)";
      return false;
    }
  } else {
    for (int b = 0; b < 256; ++b) {
      codePoint_[b] = static_cast<std::uint32_t>(b);
      valid_[b] = b < 0x80 || family_ == CharsetFamily::Latin1;
    }
  }
  for (int b = 0; b < 256; ++b) {
    std::string s;
    // UTF-8 text is copied as it is (and checked by the decoder); invalid ASCII bytes show as
    // U+FFFD in a dump.
    appendUtf8(valid_[b] || family_ == CharsetFamily::Utf8 ? codePoint_[b] : 0xFFFD, s);
    if (family_ == CharsetFamily::Utf8) s.assign(1, static_cast<char>(b));
    chars_[b].length = static_cast<unsigned char>(s.size());
    std::memcpy(chars_[b].text, s.data(), s.size());
    const bool wide = s.size() != 1 || !valid_[b] || (family_ == CharsetFamily::Utf8 && b >= 0x80);
    const char c = s[0];
    class_[b] = static_cast<unsigned char>(
        (wide ? kWide : 0) | (!wide && (c == ',' || c == '"' || c == '\r' || c == '\n') ? kCsvSpecial : 0) |
        (!wide && (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? kJsonSpecial : 0));
    narrow_[b] = wide ? '?' : c;
  }
  buildZoned();
  return true;
}

void CodePage::buildZoned() {
  for (int b = 0; b < 256; ++b) {
    digit_[b] = -1;
    signed_[b] = {-1, 0};
  }
  if (ebcdic()) {
    // Zone F with a digit is a plain digit; as the sign byte, zone C, A, E (and F) is
    // positive, D and B negative, as the mainframe's decimal instructions take them.
    for (int d = 0; d <= 9; ++d) {
      digit_[0xF0 + d] = static_cast<signed char>(d);
      const signed char digit = static_cast<signed char>(d);
      signed_[0xF0 + d] = {digit, 0};
      for (int zone : {0xA, 0xC, 0xE}) signed_[(zone << 4) + d] = {digit, 1};
      for (int zone : {0xB, 0xD}) signed_[(zone << 4) + d] = {digit, -1};
    }
    plus_ = 0x4E;
    minus_ = 0x60;
    space_ = 0x40;
    return;
  }
  // ASCII: GnuCOBOL and Micro Focus add 0x40 to a negative sign digit ('p' to 'y'); files
  // converted from EBCDIC carry the mainframe's overpunch letters ('{', 'A'-'I' positive,
  // '}', 'J'-'R' negative). Both are read.
  for (int d = 0; d <= 9; ++d) {
    const signed char digit = static_cast<signed char>(d);
    digit_['0' + d] = digit;
    signed_['0' + d] = {digit, 0};
    signed_['p' + d] = {digit, -1};
  }
  signed_[static_cast<unsigned char>('{')] = {0, 1};
  signed_[static_cast<unsigned char>('}')] = {0, -1};
  for (int d = 1; d <= 9; ++d) {
    signed_['A' + d - 1] = {static_cast<signed char>(d), 1};
    signed_['J' + d - 1] = {static_cast<signed char>(d), -1};
  }
  plus_ = '+';
  minus_ = '-';
  space_ = ' ';
}

bool CodePage::encode(std::string_view utf8, std::string& out) const {
  out.clear();
  if (family_ != CharsetFamily::Ebcdic && family_ != CharsetFamily::Latin1) {
    out.assign(utf8);
    if (family_ == CharsetFamily::Ascii)
      for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  }
  // Decode the UTF-8 text, then find each code point's byte.
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    int more;
    if (c < 0x80) { cp = c; more = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; more = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; more = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; more = 3; }
    else return false;
    if (i + static_cast<std::size_t>(more) >= utf8.size()) return false;
    for (int k = 1; k <= more; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(more) + 1;
    int found = -1;
    for (int b = 0; b < 256 && found < 0; ++b)
      if (valid_[b] && codePoint_[b] == cp) found = b;
    if (found < 0) return false;
    out += static_cast<char>(found);
  }
  return true;
}

}  // namespace qm::data
