// VERBCOUNT: a QUILLMAP hook in C++ that counts the sentences of a program by their verb.
//
//   quillmap --module-path DIR --hook VERBCOUNT PROGRAM.CBL
//
// finds DIR/VERBCOUNT.so and writes VERBCOUNT.TXT in the current folder at the end of the
// input: one line per verb, in alphabetical order, with the number of sentences that begin
// with it (a sentence's verb is its first word that the vocabulary marks as a verb), then
// the sentences without a verb (division and section headers, paragraph names, data
// entries) and all the sentences. Every line is a name of 30 characters and a count of 8.
#include <quillmap/hook.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// The counts live from the first call to the last; the last call writes and clears them.
struct Counts {
  std::map<std::string, unsigned long> byVerb;
  unsigned long withoutVerb = 0;
  bool sentenceOpen = false;  // the last call filled the table: its sentence goes on
  bool verbSeen = false;      // the open sentence's verb has been counted
};
Counts counts;

void endSentence() {
  if (counts.sentenceOpen && !counts.verbSeen) ++counts.withoutVerb;
  counts.sentenceOpen = false;
  counts.verbSeen = false;
}

void writeCounts() {
  std::FILE* out = std::fopen("VERBCOUNT.TXT", "w");
  if (!out) throw std::runtime_error("cannot create VERBCOUNT.TXT");
  unsigned long all = counts.withoutVerb;
  for (const auto& [verb, n] : counts.byVerb) {
    std::fprintf(out, "%-30s%8lu\n", verb.c_str(), n);
    all += n;
  }
  std::fprintf(out, "%-30s%8lu\n", "(NO VERB)", counts.withoutVerb);
  std::fprintf(out, "%-30s%8lu\n", "ALL SENTENCES", all);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write VERBCOUNT.TXT");
}

int countSentence(unsigned char* table) {
  if (quillmap_end_of_input(table)) {
    // EntryCount 0 first when a sentence was open, then the last call with EntryCount 1.
    endSentence();
    if (quillmap_last_call(table)) {
      writeCounts();
      counts = Counts{};
    }
    return 0;
  }
  // A call that fills a slice may be followed by the rest of its sentence (a sentence of
  // exactly that many items cannot be told from such a slice; it is taken to go on).
  const unsigned long n = quillmap_entries(table);
  counts.sentenceOpen = true;
  for (unsigned long i = 1; i <= n && !counts.verbSeen; ++i) {
    const unsigned char* e = quillmap_entry_const(table, i);
    if (quillmap_item_type(e) == 'W' && quillmap_item_subtype(e) == QUILLMAP_SUBTYPE_VERB) {
      ++counts.byVerb[std::string(quillmap_item_text(e), quillmap_item_text_length(e))];
      counts.verbSeen = true;
    }
  }
  if (n < quillmap_slice_size(table)) endSentence();
  return 0;
}

}  // namespace

QUILLMAP_HOOK int VERBCOUNT(unsigned char* table) {
  return quillmap::guarded("VERBCOUNT", table, countSentence);
}
