#include "runtime/console.h"

#include <cstring>
#include <iostream>

#include "runtime/bytes.h"

namespace qm {

Console::Console(std::istream& in, std::ostream& out, bool echoInput, std::ostream* err)
    : in_(in), out_(out), err_(err ? *err : std::cerr), echo_(echoInput) {}

void Console::display(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.put('\n');
}

void Console::displayNoEnd(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Console::accept(char* field, std::size_t n) {
  std::memset(field, ' ', n);
  std::size_t filled = 0;
  int c;
  for (;;) {
    c = in_.get();
    if (c == std::char_traits<char>::eof() || c == '\n' || c == 0x1A) break;
    if (c == '\r') continue;
    if (filled < n) field[filled++] = static_cast<char>(c);
  }
  // The console moves to a new line: a terminal has echoed the entry and its line feed, but
  // not a line end when the entry ended otherwise.
  if (echo_)
    display(trimmed(field, n));
  else if (c != '\n')
    out_.put('\n');
}

void Console::acceptGiven(char* field, std::size_t n, std::string_view given) {
  std::memset(field, ' ', n);
  std::size_t filled = 0;
  for (char c : given) {
    if (c == '\r') continue;
    if (c == '\n' || c == 0x1A) break;
    if (filled < n) field[filled++] = c;
  }
  display(trimmed(field, n));
}

void Console::error(std::string_view text) {
  out_.flush();  // what the console said before comes first where both reach one terminal
  err_ << "quillmap: " << printable(text) << '\n';
  err_.flush();
}

std::string Console::printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

void Console::flush() { out_.flush(); }

}  // namespace qm
