// The console: lines out (with or without a line end) and a keyboard entry into a
// fixed-length field.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string_view>

namespace qm {

class Console {
 public:
  // echoInput: write the accepted entry back to the output, so that a transcript taken from
  // piped input reads like the dialogue on a terminal (where the terminal echoes it).
  Console(std::istream& in, std::ostream& out, bool echoInput);

  void display(std::string_view text);       // the text and a line end
  void displayNoEnd(std::string_view text);  // the text alone
  // Keyboard entry: the field is set to spaces and filled from the left; CR is ignored;
  // LF, Ctrl-Z or the end of input ends the entry; characters beyond n are dropped.
  void accept(char* field, std::size_t n);
  // An entry that comes from elsewhere (the command line) but is shown as if typed.
  void acceptGiven(char* field, std::size_t n, std::string_view given);
  void flush();

 private:
  std::istream& in_;
  std::ostream& out_;
  bool echo_;
};

}  // namespace qm
