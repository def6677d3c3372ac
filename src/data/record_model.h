// A laid-out record as `quillmap data` reads it: every entry of one 01-level structure with its
// place in the record and how its bytes are stored. Built once from the layout builder's
// description (the one place that knows the builder's data model); everything else of the
// data reader works on this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/record_sink.h"

namespace qm::data {

// How an item's bytes are stored.
enum class FieldKind : unsigned char {
  Group,
  Text,      // alphanumeric, alphabetic, edited: characters of the code page
  Zoned,     // display numeric
  Packed,    // packed decimal
  Binary,    // two's complement (signed) or unsigned
  Float,     // COMP-1: IBM hexadecimal (ibm) or IEEE single
  Double,    // COMP-2: IBM hexadecimal (ibm) or IEEE double
  National,  // UTF-16 big-endian
  Dbcs,      // double-byte characters
  Index,     // an index: binary, shown as its value
  Pointer,   // an address: shown in hex
  Renames,   // level 66: an alias of other items, not read
};

enum class SignForm : unsigned char { None, Trailing, Leading, TrailingSeparate, LeadingSeparate };

// Which compiler's storage the rules describe.
enum class StorageConventions : unsigned char {
  Mainframe,  // big-endian binaries of every usage, hexadecimal floating point
  GnuCobol,   // COMP/BINARY/COMP-X big-endian, COMP-5, INDEX and POINTER in the machine's
              // (little-endian) order, IEEE floating point in the machine's order
};

struct DataField {
  std::string name;     // "FILLER" for an entry that names none
  std::string picture;  // as written, or empty
  std::string usage;    // as the layout shows it ("DISPLAY", "COMP-3", ...)
  int level = 0;
  int parent = -1;  // the enclosing group, -1 for the 01 item
  int end = 0;      // one past the last entry of this item's subtree
  std::int64_t offset = 0;  // first occurrence, from the start of the record (0-based)
  std::int64_t size = 0;    // one occurrence, in bytes
  std::int64_t occurs = 0;  // the maximum count; 0: no OCCURS
  std::int64_t occursMin = 0;
  int dependingOn = -1;  // the entry holding the count of an OCCURS DEPENDING ON
  int redefines = -1;    // the object of a REDEFINES
  FieldKind kind = FieldKind::Group;
  bool bigEndian = true;  // binaries and IEEE floats
  bool hexFloat = false;  // COMP-1/COMP-2 as IBM hexadecimal floating point
  bool isSigned = false;
  SignForm sign = SignForm::None;
  int digits = 0;  // numeric: digit positions (the 9s)
  int scale = 0;   // numeric: value = integer x 10^-scale (P on the right gives a negative one)
  bool filler = false;

  bool elementary() const { return kind != FieldKind::Group; }
  bool numeric() const {
    return kind == FieldKind::Zoned || kind == FieldKind::Packed || kind == FieldKind::Binary ||
           kind == FieldKind::Float || kind == FieldKind::Double || kind == FieldKind::Index;
  }
};

// The longest record the reader takes: a record is held whole in memory while it is decoded.
inline constexpr std::int64_t kLargestRecord = 1 << 30;

struct DataRecord {
  std::string name;
  std::string rules;  // the layout rules it was laid out by
  std::int64_t size = 0;
  std::vector<DataField> fields;  // in the order of the source, the 01 item first
  // Why the record cannot be read (empty: it can): each a sentence naming the item.
  std::vector<std::string> problems;

  // The first entry of that name (case as written in the source), -1 when there is none.
  int find(std::string_view name) const;
};

// Digits and scale of a numeric PICTURE: the 9s, and where the assumed point stands (V, or the
// P positions that scale the value).
struct NumericPicture {
  int digits = 0;
  int scale = 0;
  bool isSigned = false;
};
NumericPicture numericPicture(std::string_view picture);

// Collects the structures that the layout builder lays out and keeps the one that is asked
// for (by name, or the first when no name is given), with the names of all of them.
class RecordCapture : public layout::RecordSink {
 public:
  RecordCapture(std::string wanted, std::string rules, StorageConventions conventions)
      : wanted_(std::move(wanted)), rules_(std::move(rules)), conventions_(conventions) {}

  void structureLaidOut(const layout::LayoutTable& table, const RecordLayout* layout, bool exact,
                        const layout::RecordNotes& notes) override;

  bool found() const { return found_; }
  DataRecord& record() { return record_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::string wanted_;
  std::string rules_;
  StorageConventions conventions_;
  bool found_ = false;
  DataRecord record_;
  std::vector<std::string> names_;
};

// Builds the record from the builder's description; exposed for tests.
void buildRecord(const layout::LayoutTable& table, const RecordLayout* layout, bool exact,
                 StorageConventions conventions, DataRecord& out);

}  // namespace qm::data
