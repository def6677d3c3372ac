      * HOOKNUM: a three-byte number of the hook table as a number of
      * WORKING-STORAGE: MOVE HOOK-ITEM-INPUT-COLUMN (I) TO
      * HOOK-NUMBER-BYTES, then HOOK-NUMBER holds its value.
       01  HOOK-NUMBER-AREA.
           05  FILLER                     PIC X VALUE LOW-VALUE.
           05  HOOK-NUMBER-BYTES          PIC X(3).
       01  HOOK-NUMBER REDEFINES HOOK-NUMBER-AREA
                                          PIC 9(9) COMP.
