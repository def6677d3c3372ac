/* WORDS: the smallest useful hook, in C. It counts the words (items of Type W) of a program
   and shows the count on the console at the last call:

     quillmap --module-path DIR --hook WORDS PROGRAM.CBL                                     */
#include <quillmap/hook.h>
#include <stdio.h>

static unsigned long words; /* kept from call to call, while the run keeps the module */

QUILLMAP_HOOK int WORDS(unsigned char *table) {
  unsigned long i;
  if (quillmap_last_call(table)) {
    printf("WORDS: %lu\n", words);
    words = 0;
    return 0;
  }
  if (quillmap_end_of_input(table)) return 0; /* EntryCount 0: nothing to count */
  for (i = 1; i <= quillmap_entries(table); ++i)
    if (quillmap_item_type(quillmap_entry_const(table, i)) == 'W') ++words;
  return 0;
}
