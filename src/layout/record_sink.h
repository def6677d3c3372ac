// An observer of the record layout builder: told of every 01-level structure as soon as it is
// laid out, with the compiler rules' description of each entry. `quillmap data` reads its
// records through one; with a sink set the builder writes no report (console line or
// RECTABLE.DAT) and no export of its own.
#pragma once

namespace qm {
class RecordLayout;
}

namespace qm::layout {

struct LayoutTable;
class RecordNotes;

class RecordSink {
 public:
  // `layout` holds the entries of `table` in the same order, laid out by the rules of the run
  // (positions and sizes also stand in `table`); it is null when the entries could not all be
  // described (the table overflowed). `exact` is false when a value reached the builder's
  // limit; `notes` say why the record is incomplete, when it is.
  virtual void structureLaidOut(const LayoutTable& table, const RecordLayout* layout, bool exact,
                                const RecordNotes& notes) = 0;

 protected:
  ~RecordSink() = default;
};

}  // namespace qm::layout
