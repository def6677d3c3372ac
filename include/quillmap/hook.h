/*
 * quillmap/hook.h: what a QUILLMAP hook receives, byte for byte, and how it is called.
 *
 * A hook is a shared library NAME.so in a folder of the module path (--module-path DIR,
 * QUILLMAP_MODULES) with one entry point of that name:
 *
 *     int NAME(unsigned char *hook_table);
 *
 * QUILLMAP calls it once for every sentence of the program it reads (and at the end of the
 * input, see below) with its hook table, a block of QUILLMAP_HOOK_TABLE_SIZE bytes that stays
 * at the same place for the whole run. The hook reads the entries where they lie and may
 * write any byte of the table; what it writes changes nothing in QUILLMAP's output. The value
 * it returns becomes the run's return code; the last one is the exit status of the run.
 *
 * Every number in the table is unsigned binary, most significant byte first: four bytes in
 * the head, three in an entry. Text is fixed width, left-justified, padded with spaces, and
 * not terminated. Byte positions count from 0; entries count from 1.
 *
 * The calls: entries 1 to EntryCount hold the items of one sentence without its full stop,
 * in their order (a sentence of more than BatchLimit items comes in slices of BatchLimit).
 * The end of the input is told by a call whose entry 1 has Type QUILLMAP_END_OF_INPUT: when a
 * sentence was still open it is delivered first, then a call with EntryCount 0 and then one
 * with EntryCount 1; otherwise only the last. No call follows the one with EntryCount 1.
 *
 * A hook must not let a C++ exception or a longjmp leave it: QUILLMAP is not compiled to pass
 * them through a hook's frames. Catch everything in the entry point; in C++,
 * quillmap::guarded() below does it. (QUILLMAP catches what reaches it anyway where it can,
 * and ends the run with a message and exit status 16.)
 *
 * This header needs a C99 or C++ compiler and nothing else; it defines no data.
 */
#ifndef QUILLMAP_HOOK_H
#define QUILLMAP_HOOK_H

#ifdef __cplusplus
#include <cstdio>
#include <exception>
#endif

/* The table: a head and QUILLMAP_HOOK_ENTRIES entries. */
#define QUILLMAP_HOOK_TABLE_SIZE 47516
#define QUILLMAP_HOOK_HEAD_SIZE 16
#define QUILLMAP_HOOK_ENTRIES 500
#define QUILLMAP_HOOK_ENTRY_SIZE 95

/* Fields of the head (4 bytes each). */
#define QUILLMAP_ENTRY_COUNT_AT 0  /* entries that hold this call's items, 0 to 500 */
#define QUILLMAP_BATCH_LIMIT_AT 4  /* entries filled before a call must be made; 500. A hook
                                      may lower it; 0 or more than 500 count as 500 */
#define QUILLMAP_ENTRY_CURSOR_AT 8 /* free for the hook; set to EntryCount + 1 after a call
                                      (spaces until the first call has returned) */
#define QUILLMAP_RESERVED_AT 12    /* 1; used by neither side */

/* Fields of an entry: a copy of the first 95 bytes of the item as QUILLMAP holds it. */
#define QUILLMAP_ITEM_SIZE_AT 0           /* 3 bytes: length of the item's text */
#define QUILLMAP_ITEM_INPUT_COLUMN_AT 3   /* 3 bytes: column of the source line it began in */
#define QUILLMAP_ITEM_OUTPUT_COLUMN_AT 6  /* 3 bytes: column it must start in when rewritten:
                                             0 (none), 7, 8, 12, 20 or the vocabulary's */
#define QUILLMAP_ITEM_INDENT_AT 9         /* 3 bytes: indentation from IF/ELSE nesting */
#define QUILLMAP_ITEM_MARK_AT 12          /* 1 character */
#define QUILLMAP_ITEM_TYPE_AT 13          /* 1 character, see below */
#define QUILLMAP_ITEM_SUBTYPE_AT 14       /* 1 character, see below */
#define QUILLMAP_ITEM_TEXT_AT 15          /* the first QUILLMAP_ITEM_TEXT_SIZE characters */
#define QUILLMAP_ITEM_TEXT_SIZE 80

/* Item types: 'W' word, 'P' word in area A, 'L' literal, '.' ',' ';' '(' ')' '='
   punctuation, ' ' separator, 'X' line break, '*' comment line, 'T' continuation after a
   comma, and in entry 1 the end of the input. Subtypes: 'V' verb, 'L' level number, 'J'
   structure keyword, 'I' full stop inserted by QUILLMAP, ' ' none. */
#define QUILLMAP_END_OF_INPUT '$'
#define QUILLMAP_SUBTYPE_VERB 'V'
#define QUILLMAP_SUBTYPE_LEVEL 'L'

/* Numbers, most significant byte first. */
static inline unsigned long quillmap_get_u32(const unsigned char *p) {
  return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 |
         (unsigned long)p[3];
}
static inline unsigned long quillmap_get_u24(const unsigned char *p) {
  return (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | (unsigned long)p[2];
}
static inline void quillmap_put_u32(unsigned char *p, unsigned long value) {
  p[0] = (unsigned char)(value >> 24);
  p[1] = (unsigned char)(value >> 16);
  p[2] = (unsigned char)(value >> 8);
  p[3] = (unsigned char)value;
}
static inline void quillmap_put_u24(unsigned char *p, unsigned long value) {
  p[0] = (unsigned char)(value >> 16);
  p[1] = (unsigned char)(value >> 8);
  p[2] = (unsigned char)value;
}

/* The head. */
static inline unsigned long quillmap_entry_count(const unsigned char *table) {
  return quillmap_get_u32(table + QUILLMAP_ENTRY_COUNT_AT);
}
static inline unsigned long quillmap_batch_limit(const unsigned char *table) {
  return quillmap_get_u32(table + QUILLMAP_BATCH_LIMIT_AT);
}
static inline void quillmap_set_batch_limit(unsigned char *table, unsigned long limit) {
  quillmap_put_u32(table + QUILLMAP_BATCH_LIMIT_AT, limit);
}
static inline unsigned long quillmap_entry_cursor(const unsigned char *table) {
  return quillmap_get_u32(table + QUILLMAP_ENTRY_CURSOR_AT);
}
static inline void quillmap_set_entry_cursor(unsigned char *table, unsigned long cursor) {
  quillmap_put_u32(table + QUILLMAP_ENTRY_CURSOR_AT, cursor);
}
/* The entries a call holds at most before a sentence is cut into slices: BatchLimit, or
   500 when it is 0 or above 500. */
static inline unsigned long quillmap_slice_size(const unsigned char *table) {
  unsigned long limit = quillmap_batch_limit(table);
  return limit == 0 || limit > QUILLMAP_HOOK_ENTRIES ? QUILLMAP_HOOK_ENTRIES : limit;
}
/* The entries of this call: EntryCount, but never more than the table holds. */
static inline unsigned long quillmap_entries(const unsigned char *table) {
  unsigned long n = quillmap_entry_count(table);
  return n < QUILLMAP_HOOK_ENTRIES ? n : QUILLMAP_HOOK_ENTRIES;
}
/* Whether this is a call of the end of the input (entry 1's Type). */
static inline int quillmap_end_of_input(const unsigned char *table) {
  return table[QUILLMAP_HOOK_HEAD_SIZE + QUILLMAP_ITEM_TYPE_AT] == QUILLMAP_END_OF_INPUT;
}
/* Whether this is the last call of the run: the end of the input with EntryCount 1. */
static inline int quillmap_last_call(const unsigned char *table) {
  return quillmap_end_of_input(table) && quillmap_entry_count(table) == 1;
}

/* Entry i, 1 to QUILLMAP_HOOK_ENTRIES. */
static inline unsigned char *quillmap_entry(unsigned char *table, unsigned long i) {
  return table + QUILLMAP_HOOK_HEAD_SIZE + QUILLMAP_HOOK_ENTRY_SIZE * (i - 1);
}
static inline const unsigned char *quillmap_entry_const(const unsigned char *table,
                                                        unsigned long i) {
  return table + QUILLMAP_HOOK_HEAD_SIZE + QUILLMAP_HOOK_ENTRY_SIZE * (i - 1);
}

/* The fields of an entry. */
static inline unsigned long quillmap_item_size(const unsigned char *entry) {
  return quillmap_get_u24(entry + QUILLMAP_ITEM_SIZE_AT);
}
static inline unsigned long quillmap_item_input_column(const unsigned char *entry) {
  return quillmap_get_u24(entry + QUILLMAP_ITEM_INPUT_COLUMN_AT);
}
static inline unsigned long quillmap_item_output_column(const unsigned char *entry) {
  return quillmap_get_u24(entry + QUILLMAP_ITEM_OUTPUT_COLUMN_AT);
}
static inline unsigned long quillmap_item_indent(const unsigned char *entry) {
  return quillmap_get_u24(entry + QUILLMAP_ITEM_INDENT_AT);
}
static inline char quillmap_item_mark(const unsigned char *entry) {
  return (char)entry[QUILLMAP_ITEM_MARK_AT];
}
static inline char quillmap_item_type(const unsigned char *entry) {
  return (char)entry[QUILLMAP_ITEM_TYPE_AT];
}
static inline char quillmap_item_subtype(const unsigned char *entry) {
  return (char)entry[QUILLMAP_ITEM_SUBTYPE_AT];
}
/* The text's QUILLMAP_ITEM_TEXT_SIZE characters, not terminated. */
static inline const char *quillmap_item_text(const unsigned char *entry) {
  return (const char *)(entry + QUILLMAP_ITEM_TEXT_AT);
}
/* The length of the text without its trailing spaces (0 to QUILLMAP_ITEM_TEXT_SIZE). */
static inline unsigned quillmap_item_text_length(const unsigned char *entry) {
  unsigned n = QUILLMAP_ITEM_TEXT_SIZE;
  while (n > 0 && entry[QUILLMAP_ITEM_TEXT_AT + n - 1] == ' ') --n;
  return n;
}

/* The entry point's linkage: exported, with C names. */
#if defined(__GNUC__) || defined(__clang__)
#define QUILLMAP_HOOK_VISIBLE __attribute__((visibility("default")))
#else
#define QUILLMAP_HOOK_VISIBLE
#endif
#ifdef __cplusplus
#define QUILLMAP_HOOK extern "C" QUILLMAP_HOOK_VISIBLE
#else
#define QUILLMAP_HOOK QUILLMAP_HOOK_VISIBLE
#endif

#ifdef __cplusplus
namespace quillmap {

/* Runs body(table) and returns what it returns; an exception that leaves it is written to
 * standard error, with the hook's name, and becomes the return code `failed` (by the COBOL
 * convention 16, a severe error), so that nothing is thrown into QUILLMAP:
 *
 *     QUILLMAP_HOOK int MYHOOK(unsigned char *table) {
 *       return quillmap::guarded("MYHOOK", table, [](unsigned char *t) { ...; return 0; });
 *     }
 */
template <class Body>
int guarded(const char *hook, unsigned char *table, Body &&body, int failed = 16) noexcept {
  try {
    return body(table);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", hook, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: an exception that is not a std::exception\n", hook);
  }
  return failed;
}

}  // namespace quillmap
#endif

#endif /* QUILLMAP_HOOK_H */
