// The console: lines out (with or without a line end) and a keyboard entry into a
// fixed-length field.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace qm {

class Console {
 public:
  // echoInput: write the accepted entry back to the output, so that a transcript taken from
  // piped input reads like the dialogue on a terminal (where the terminal echoes it).
  // err: where messages for standard error go (null: std::cerr).
  Console(std::istream& in, std::ostream& out, bool echoInput, std::ostream* err = nullptr);

  void display(std::string_view text);       // the text and a line end
  void displayNoEnd(std::string_view text);  // the text alone
  // Keyboard entry: the field is set to spaces and filled from the left; CR is ignored;
  // LF, Ctrl-Z or the end of input ends the entry; characters beyond n are dropped.
  void accept(char* field, std::size_t n);
  // An entry that comes from elsewhere (the command line) but is shown as if typed.
  void acceptGiven(char* field, std::size_t n, std::string_view given);
  // A line on standard error, "quillmap: " and the text: what a console line of the run
  // cannot say (the file an error concerns, a usage error found during the run). Control
  // characters in it (of a file name, say) are shown as printable() shows them.
  void error(std::string_view text);
  // The text with every control character as \xNN, so that it stays one line.
  static std::string printable(std::string_view text);
  void flush();

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool echo_;
};

}  // namespace qm
