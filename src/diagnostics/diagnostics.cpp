#include "diagnostics/diagnostics.h"

#include <cstring>

#include "runtime/bytes.h"
#include "runtime/console.h"
#include "scan/source_reader.h"

namespace qm {

namespace {

struct Message {
  const char* number;
  char severity;
  const char* text;
};

// The message table, in its fixed order. The two blank 9999 entries close it.
constexpr Message kMessageTable[kMessageCount] = {
    {"0101", 'E', "Too many entries in format table. Limit 1000"},
    {"0110", 'E', "Non numeric literal too long. Limit 1000 chars"},
    {"0120", 'E', "Too many procedures. Limit is 36"},
    {"0121", 'E', "Nesting too deep. Stack limit 36 levels"},
    {"0122", 'E', "Too many structures at one level. Limit 36"},
    {"0201", 'W', "No ID or IDENTIFICATION DIVISION"},
    {"0202", 'W', "No ENVIRONMENT DIVISION"},
    {"0203", 'W', "No DATA DIVISION"},
    {"0204", 'W', "No PROCEDURE DIVISION"},
    {"0210", 'W', "'TO' inserted after 'GO'"},
    {"0211", 'W', "Full stop inserted before paragraph or section"},
    {"0230", 'E', "Dataname or paragraph name too long. Limit 30"},
    {"0301", 'E', "Structure command found outside procedure"},
    {"0302", 'E', "End of input file before end of procedure"},
    {"0303", 'W', "No PSV in inverted routine. Default generated"},
    {"0304", 'W', "No stack ptr in recursive routine. Default used"},
    {"0305", 'E', "Unexpected end of procedure"},
    {"0306", 'E', "Invalid item in procedure header"},
    {"0307", 'E', "Unexpected end of input"},
    {"0310", 'E', "End of input before end of structure"},
    {"0311", 'E', "End of procedure before end of structure"},
    {"0312", 'E', "End of condition expected here"},
    {"0313", 'E', "End of file before end of COBOL condition"},
    {"0314", 'W', "Misplaced stucture subcommand"},
    {"0315", 'E', "Start of selection condition expected here"},
    {"0316", 'E', "More than one unconditional case (ELSE rule)"},
    {"0317", 'W', "No ADMIT found in this ASSUME/POSIT stucture"},
    {"0318", 'W', "Quit found outside a POSIT/ASSUME. Quit ignored"},
    {"0320", 'E', "Pseudo I-O found in Non-inverted procedure"},
    {"0321", 'E', "Item above not recognised. Ignored"},
    {"0399", 'E', "Processing of current structure abandoned"},
    {"0401", 'C', "Option 1  'Newline after full stop' selected"},
    {"0402", 'C', "Option 2 not used at present"},
    {"0403", 'C', "Option 3  'Newline after comma' selected"},
    {"0404", 'C', "Option 4  'Insert path/trace code ' selected"},
    {"0405", 'C', "Option 5A 'Remove comments' selected"},
    {"0406", 'C', "Option 5B 'Extra diagnostics' selected"},
    {"0410", 'C', "Current reformatter version   : 6B/2900"},
    {"9999", 'E', ""},
    {"9999", 'E', ""},
};

constexpr std::size_t kTextWidth = 47;

// The ten-character edited count: the last eight digits as dd,ddd,ddd, leading zeros (and
// a comma before the first significant digit) blank, the last digit always shown.
void editCount(char* out, std::uint32_t value) {
  value %= 100000000u;
  char digits[8];
  for (int i = 7; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  static constexpr int kDigitAt[10] = {0, 1, -1, 2, 3, 4, -1, 5, 6, 7};
  bool significant = false;
  for (int pos = 0; pos < 10; ++pos) {
    int d = kDigitAt[pos];
    if (d >= 0 && (digits[d] != '0' || d == 7)) significant = true;
    out[pos] = !significant ? ' ' : d < 0 ? ',' : digits[d];
  }
}

}  // namespace

void Diagnostics::report(std::string_view messageNumber) {
  char number[4];
  putText(number, sizeof number, messageNumber);

  const Message* found = nullptr;
  for (const Message& m : kMessageTable)
    if (std::memcmp(m.number, number, 4) == 0) {
      found = &m;
      break;
    }

  if (!found) {
    char line[32];
    std::memcpy(line, "ERROR CODE ", 11);
    std::memcpy(line + 11, number, 4);
    std::memcpy(line + 15, " NOT IN TABLE ", 14);
    console_.display(std::string_view(line, 29));
    return;
  }

  char line[kDiagnosticLineSize];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, "**", 2);
  std::memcpy(line + 3, number, 4);
  const char* severity = found->severity == 'E'   ? "ERROR   "
                         : found->severity == 'W' ? "WARNING "
                                                  : "COMMENT ";
  std::memcpy(line + 8, severity, 8);
  std::memcpy(line + 16, " at line ", 9);
  editCount(line + 25, reader_.lineCount);
  // Position 37 is the blank that opens the entry's text; the text itself starts at 38.
  putText(line + 37, kTextWidth, found->text);
  console_.display(std::string_view(line, sizeof line));
}

}  // namespace qm
