      * HOOKTAB: the QUILLMAP hook table as a hook's LINKAGE SECTION
      * describes it, 47,516 bytes: a head of 16 bytes and 500 entries
      * of 95. Its numbers are unsigned binary, most significant byte
      * first, as GnuCOBOL keeps COMP items by default. The numbers of
      * an entry have three bytes: move one to HOOK-NUMBER-BYTES of
      * HOOKNUM.cpy to read it as HOOK-NUMBER.
       01  HOOK-TABLE.
           05  HOOK-ENTRY-COUNT           PIC 9(9) COMP.
           05  HOOK-BATCH-LIMIT           PIC 9(9) COMP.
           05  HOOK-ENTRY-CURSOR          PIC 9(9) COMP.
           05  HOOK-RESERVED              PIC 9(9) COMP.
           05  HOOK-ENTRY                 OCCURS 500 TIMES.
               10  HOOK-ITEM-SIZE         PIC X(3).
               10  HOOK-ITEM-INPUT-COLUMN PIC X(3).
               10  HOOK-ITEM-OUTPUT-COLUMN
                                          PIC X(3).
               10  HOOK-ITEM-INDENT       PIC X(3).
               10  HOOK-ITEM-MARK         PIC X.
               10  HOOK-ITEM-TYPE         PIC X.
                   88  HOOK-END-OF-INPUT  VALUE "$".
                   88  HOOK-WORD          VALUE "W".
                   88  HOOK-AREA-A-WORD   VALUE "P".
               10  HOOK-ITEM-SUBTYPE      PIC X.
                   88  HOOK-VERB          VALUE "V".
                   88  HOOK-LEVEL-NUMBER  VALUE "L".
               10  HOOK-ITEM-TEXT         PIC X(80).
