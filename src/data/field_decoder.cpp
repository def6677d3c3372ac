#include "data/field_decoder.h"

#include <iconv.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace qm::data {

std::string_view faultText(Fault f) {
  switch (f) {
    case Fault::None: return "valid";
    case Fault::NotDigit: return "not a digit";
    case Fault::Spaces: return "spaces";
    case Fault::BadSign: return "not a sign";
    case Fault::UnsignedNegative: return "negative sign in an unsigned item";
    case Fault::BadNibble: return "packed digit above 9";
    case Fault::BadPackedSign: return "packed sign nibble is a digit";
    case Fault::BadCharacter: return "not a character of the encoding";
    case Fault::NotANumber: return "infinity or NaN";
    case Fault::CountOutOfRange: return "count out of range";
    case Fault::PastEnd: return "past the end of the record";
    case Fault::kCount: break;
  }
  return "";
}

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool allBytes(const unsigned char* p, std::size_t n, unsigned char b) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != b) return false;
  return true;
}

std::uint64_t loadUnsigned(const unsigned char* p, std::size_t n, bool bigEndian) {
  std::uint64_t v = 0;
  if (bigEndian)
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  else
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

// The binary value as sign and magnitude (a signed item sign-extended from its top bit).
void binaryValue(const DataField& f, const unsigned char* p, std::uint64_t& magnitude,
                 bool& negative) {
  const std::size_t n = static_cast<std::size_t>(f.size);
  std::uint64_t v = loadUnsigned(p, n, f.bigEndian);
  negative = false;
  if (f.isSigned) {
    const unsigned bits = static_cast<unsigned>(8 * n);
    if (bits < 64 && (v >> (bits - 1)) & 1) v |= ~std::uint64_t{0} << bits;
    const auto s = static_cast<std::int64_t>(v);
    if (s < 0) {
      negative = true;
      magnitude = ~v + 1;  // also right for the smallest value
      return;
    }
  }
  magnitude = v;
}

// The shortest text that reads back as `v` at the precision it was stored with.
void appendFloat(double v, bool single, TextOut& out) {
  if (v == 0) {
    out.add('0');
    return;
  }
  char* r = out.room(32);
  std::to_chars_result res;
  const float fv = static_cast<float>(v);
  if (single && static_cast<double>(fv) == v) res = std::to_chars(r, r + 32, fv);
  else res = std::to_chars(r, r + 32, v);
  out.commit(static_cast<std::size_t>(res.ptr - r));
}

}  // namespace

void appendHex(const unsigned char* p, std::size_t n, TextOut& out) {
  char* r = out.room(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    r[2 * i] = kHex[p[i] >> 4];
    r[2 * i + 1] = kHex[p[i] & 15];
  }
  out.commit(2 * n);
}

void formatDecimal(const char* digits, std::size_t n, bool negative, int scale, TextOut& out) {
  std::size_t first = 0;
  while (first < n && digits[first] == '0') ++first;
  const bool zero = first == n;
  if (negative && !zero) out.add('-');
  if (scale <= 0) {
    if (zero) {
      out.add('0');
      return;
    }
    out.add(std::string_view(digits + first, n - first));
    char* r = out.room(static_cast<std::size_t>(-scale));
    std::memset(r, '0', static_cast<std::size_t>(-scale));
    out.commit(static_cast<std::size_t>(-scale));
    return;
  }
  const std::size_t s = static_cast<std::size_t>(scale);
  // Integer part: the digits before the last `scale`, at least "0".
  if (n > s && first < n - s) out.add(std::string_view(digits + first, n - s - first));
  else out.add('0');
  out.add('.');
  if (s > n) {
    char* r = out.room(s - n);
    std::memset(r, '0', s - n);
    out.commit(s - n);
    out.add(std::string_view(digits, n));
  } else {
    out.add(std::string_view(digits + n - s, s));
  }
}

bool normalizeNumber(std::string_view text, int scale, std::string& out) {
  bool negative = false;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string intPart, fracPart;
  bool point = false;
  for (; i < text.size() && text[i] != ' '; ++i) {
    const char c = text[i];
    if (c == '.' && !point) point = true;
    else if (c >= '0' && c <= '9') (point ? fracPart : intPart) += c;
    else return false;
  }
  for (; i < text.size(); ++i)
    if (text[i] != ' ') return false;
  if (intPart.empty() && fracPart.empty()) return false;
  // To the item's scale: fraction digits padded (or dropped when they are zeros).
  const std::size_t s = scale > 0 ? static_cast<std::size_t>(scale) : 0;
  while (fracPart.size() > s) {
    if (fracPart.back() != '0') return false;
    fracPart.pop_back();
  }
  fracPart.resize(s, '0');
  std::string digits = intPart + fracPart;
  if (scale < 0) {
    // Trailing zeros that the P positions stand for.
    const std::size_t z = static_cast<std::size_t>(-scale);
    if (digits.size() < z) digits.insert(0, z - digits.size(), '0');
    for (std::size_t k = digits.size() - z; k < digits.size(); ++k)
      if (digits[k] != '0') return false;
    digits.resize(digits.size() - z);
  }
  TextOut t;
  formatDecimal(digits.data(), digits.size(), negative, scale, t);
  out.assign(t.view());
  return true;
}

FieldDecoder::~FieldDecoder() {
  if (dbcs_) iconv_close(static_cast<iconv_t>(dbcs_));
}

Fault FieldDecoder::zoned(const DataField& f, const unsigned char* p, char* digits,
                          bool& negative) {
  std::size_t n = static_cast<std::size_t>(f.size);
  negative = false;
  if (allBytes(p, n, cp_.space())) return Fault::Spaces;
  int sign = 0;
  std::size_t from = 0, count = n;
  switch (f.sign) {
    case SignForm::LeadingSeparate:
    case SignForm::TrailingSeparate: {
      const unsigned char s = f.sign == SignForm::LeadingSeparate ? p[0] : p[n - 1];
      if (s == cp_.plus()) sign = 1;
      else if (s == cp_.minus()) sign = -1;
      else return Fault::BadSign;
      if (f.sign == SignForm::LeadingSeparate) from = 1;
      count = n - 1;
      break;
    }
    default: break;
  }
  const std::size_t signAt = f.sign == SignForm::Leading ? 0 : n - 1;
  const bool embedded = f.sign == SignForm::Leading || f.sign == SignForm::Trailing || !f.isSigned;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = from + i;
    const unsigned char b = p[at];
    if (embedded && at == signAt) {
      const CodePage::SignedDigit& sd = cp_.signedDigit(b);
      if (sd.digit < 0) return cp_.digit(b) < 0 && f.isSigned ? Fault::BadSign : Fault::NotDigit;
      // An ASCII letter in an unsigned item is text, not a sign overpunch.
      if (!f.isSigned && sd.sign > 0 && !cp_.ebcdic()) return Fault::NotDigit;
      digits[i] = static_cast<char>('0' + sd.digit);
      sign = sd.sign;
      continue;
    }
    const int d = cp_.digit(b);
    if (d < 0) return Fault::NotDigit;
    digits[i] = static_cast<char>('0' + d);
  }
  if (sign < 0 && !f.isSigned) return Fault::UnsignedNegative;
  negative = sign < 0;
  return Fault::None;
}

Fault FieldDecoder::packed(const DataField& f, const unsigned char* p, char* digits,
                           bool& negative) {
  const std::size_t n = static_cast<std::size_t>(f.size);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned hi = p[i] >> 4, lo = p[i] & 15;
    if (hi > 9) return Fault::BadNibble;
    digits[2 * i] = static_cast<char>('0' + hi);
    if (i + 1 < n) {
      if (lo > 9) return Fault::BadNibble;
      digits[2 * i + 1] = static_cast<char>('0' + lo);
    } else {
      if (lo <= 9) return Fault::BadPackedSign;
      negative = lo == 0xB || lo == 0xD;
      if (negative && !f.isSigned) return Fault::UnsignedNegative;
    }
  }
  return Fault::None;
}

Fault FieldDecoder::text(const DataField& f, const unsigned char* p, TextOut& out) {
  std::size_t n = static_cast<std::size_t>(f.size);
  // Trailing spaces are padding.
  while (n > 0 && p[n - 1] == cp_.space()) --n;
  const std::size_t start = out.size();
  if (cp_.family() == CharsetFamily::Utf8) {
    // Copied as they are, once checked to be UTF-8.
    for (std::size_t i = 0; i < n;) {
      const unsigned char c = p[i];
      std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                                                         : (c & 0xF8) == 0xF0 ? 4 : 0;
      if (len == 0 || (len == 2 && c < 0xC2) || i + len > n) return Fault::BadCharacter;
      for (std::size_t k = 1; k < len; ++k)
        if ((p[i + k] & 0xC0) != 0x80) return Fault::BadCharacter;
      i += len;
    }
    out.add(std::string_view(reinterpret_cast<const char*>(p), n));
    textClass_ = CodePage::kCsvSpecial | CodePage::kJsonSpecial;
    return Fault::None;
  }
  char* r = out.room(3 * n);
  std::size_t len = 0;
  unsigned acc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = p[i];
    const unsigned char cls = cp_.charClass(b);
    if (cls & CodePage::kWide) [[unlikely]] {
      if (!cp_.valid(b)) {
        out.resize(start);
        return Fault::BadCharacter;
      }
      const CodePage::Char& c = cp_.decode(b);
      std::memcpy(r + len, c.text, 3);
      len += c.length;
      continue;
    }
    r[len++] = cp_.narrow(b);
    acc |= cls;
  }
  textClass_ = static_cast<unsigned char>(acc);
  out.commit(len);
  return Fault::None;
}

Fault FieldDecoder::national(const DataField& f, const unsigned char* p, TextOut& out) {
  std::size_t n = static_cast<std::size_t>(f.size) / 2;
  while (n > 0 && p[2 * n - 2] == 0 && p[2 * n - 1] == 0x20) --n;  // trailing spaces
  scratch_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t u = (std::uint32_t{p[2 * i]} << 8) | p[2 * i + 1];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= n) return Fault::BadCharacter;
      const std::uint32_t lo = (std::uint32_t{p[2 * i + 2]} << 8) | p[2 * i + 3];
      if (lo < 0xDC00 || lo > 0xDFFF) return Fault::BadCharacter;
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return Fault::BadCharacter;
    }
    appendUtf8(u, scratch_);
  }
  out.add(scratch_);
  return Fault::None;
}

Fault FieldDecoder::dbcs(const DataField& f, const unsigned char* p, TextOut& out) {
  std::size_t n = static_cast<std::size_t>(f.size) / 2;
  const unsigned char space = cp_.ebcdic() ? 0x40 : 0x81;  // 0x4040 / 0x8140: the DBCS space
  const unsigned char space2 = 0x40;
  while (n > 0 && p[2 * n - 2] == space && p[2 * n - 1] == space2) --n;
  if (!dbcs_ && !dbcsFailed_) {
    // EBCDIC double-byte text as the Japanese extended code page 939 has it (its DBCS part is
    // that of every IBM Japanese page); Shift-JIS (code page 932) in ASCII files.
    iconv_t cd = iconv_open("UTF-8", cp_.ebcdic() ? "IBM939" : "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) dbcsFailed_ = true;
    else dbcs_ = cd;
  }
  if (!dbcs_) return Fault::BadCharacter;
  scratch_.clear();
  // EBCDIC: shift-out, the pairs, shift-in, as mixed text holds them.
  if (cp_.ebcdic()) scratch_ += '\x0E';
  scratch_.append(reinterpret_cast<const char*>(p), 2 * n);
  if (cp_.ebcdic()) scratch_ += '\x0F';
  auto cd = static_cast<iconv_t>(dbcs_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = scratch_.data();
  std::size_t inLeft = scratch_.size();
  const std::size_t room = 4 * scratch_.size() + 4;
  char* r = out.room(room);
  char* o = r;
  std::size_t outLeft = room;
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1))
    return Fault::BadCharacter;
  out.commit(room - outLeft);
  return Fault::None;
}

Fault FieldDecoder::floating(const DataField& f, const unsigned char* p, TextOut& out) {
  const bool single = f.kind == FieldKind::Float;
  const std::size_t n = single ? 4 : 8;
  const std::uint64_t bits = loadUnsigned(p, n, f.bigEndian);
  double v;
  if (f.hexFloat) {
    // IBM hexadecimal floating point: sign bit, a 7-bit exponent of 16 biased by 64, and a
    // fraction of 24 (short) or 56 (long) bits: (-1)^s x 0.fraction x 16^(exponent - 64).
    const unsigned fracBits = single ? 24 : 56;
    const int exponent = static_cast<int>((bits >> fracBits) & 0x7F) - 64;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << fracBits) - 1);
    v = std::ldexp(static_cast<double>(fraction), 4 * exponent - static_cast<int>(fracBits));
    if ((bits >> (fracBits + 7)) & 1) v = -v;
  } else if (single) {
    const auto b32 = static_cast<std::uint32_t>(bits);
    float fv;
    std::memcpy(&fv, &b32, 4);
    v = fv;
  } else {
    std::memcpy(&v, &bits, 8);
  }
  if (!std::isfinite(v)) return Fault::NotANumber;
  appendFloat(v, single, out);
  return Fault::None;
}

Fault FieldDecoder::decode(const DataField& f, const unsigned char* p, TextOut& out,
                           ValueType& type) {
  type = ValueType::Number;
  const std::size_t n = static_cast<std::size_t>(f.size);
  switch (f.kind) {
    case FieldKind::Text:
      type = ValueType::Text;
      return text(f, p, out);
    case FieldKind::National:
      type = ValueType::Text;
      textClass_ = CodePage::kCsvSpecial | CodePage::kJsonSpecial;
      return national(f, p, out);
    case FieldKind::Dbcs:
      type = ValueType::Text;
      textClass_ = CodePage::kCsvSpecial | CodePage::kJsonSpecial;
      return dbcs(f, p, out);
    case FieldKind::Zoned:
    case FieldKind::Packed: {
      if (digits_.size() < 2 * n + 1) digits_.resize(2 * n + 1);
      bool negative = false;
      const Fault fault = f.kind == FieldKind::Zoned ? zoned(f, p, digits_.data(), negative)
                                                     : packed(f, p, digits_.data(), negative);
      if (fault != Fault::None) return fault;
      const std::size_t count =
          f.kind == FieldKind::Packed ? 2 * n - 1
                                      : n - (f.sign == SignForm::LeadingSeparate ||
                                             f.sign == SignForm::TrailingSeparate);
      formatDecimal(digits_.data(), count, negative, f.scale, out);
      return Fault::None;
    }
    case FieldKind::Binary:
    case FieldKind::Index: {
      std::uint64_t magnitude;
      bool negative;
      binaryValue(f, p, magnitude, negative);
      char buf[24];
      const auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
      formatDecimal(buf, static_cast<std::size_t>(res.ptr - buf), negative,
                    f.kind == FieldKind::Index ? 0 : f.scale, out);
      return Fault::None;
    }
    case FieldKind::Float:
    case FieldKind::Double: return floating(f, p, out);
    case FieldKind::Pointer:
      type = ValueType::Hex;
      appendHex(p, n, out);
      return Fault::None;
    case FieldKind::Group:
    case FieldKind::Renames: break;
  }
  type = ValueType::Hex;
  appendHex(p, n, out);
  return Fault::None;
}

Fault FieldDecoder::integer(const DataField& f, const unsigned char* p, std::int64_t& value) {
  value = 0;
  const std::size_t n = static_cast<std::size_t>(f.size);
  if (f.kind == FieldKind::Binary || f.kind == FieldKind::Index) {
    std::uint64_t magnitude;
    bool negative;
    binaryValue(f, p, magnitude, negative);
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return Fault::CountOutOfRange;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return Fault::None;
  }
  if (f.kind != FieldKind::Zoned && f.kind != FieldKind::Packed) return Fault::CountOutOfRange;
  if (digits_.size() < 2 * n + 1) digits_.resize(2 * n + 1);
  bool negative = false;
  const Fault fault = f.kind == FieldKind::Zoned ? zoned(f, p, digits_.data(), negative)
                                                 : packed(f, p, digits_.data(), negative);
  if (fault != Fault::None) return fault;
  const std::size_t count = f.kind == FieldKind::Packed
                                ? 2 * n - 1
                                : n - (f.sign == SignForm::LeadingSeparate ||
                                       f.sign == SignForm::TrailingSeparate);
  for (std::size_t i = 0; i < count; ++i) {
    if (value > (INT64_MAX - 9) / 10) return Fault::CountOutOfRange;
    value = value * 10 + (digits_[i] - '0');
  }
  if (negative) value = -value;
  return Fault::None;
}

}  // namespace qm::data
