      *$PUNTIL                         J
      *$PSEQUENCE                      J
      * The two lines above switch UNTIL and SEQUENCE on as keywords
      * of the notation (the shipped vocabulary leaves them to COBOL),
      * so this program writes no PERFORM ... UNTIL of its own.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. STRUCT-NESTED.
      * A WHILE loop with an UNTIL loop nested in it, then a SEQUENCE.
       ENVIRONMENT DIVISION.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-LINE.
           05  WS-CELL           PIC ZZZ9 OCCURS 4.
       77  WS-ROW                PIC 99 VALUE 0.
       77  WS-COLUMN             PIC 99 VALUE 0.
       PROCEDURE DIVISION.
       MAIN-LINE SECTION.
       MAIN-START.
           PERFORM TABLES
           STOP RUN.
           PROC TABLES PROCBEGIN
           MOVE 1 TO WS-ROW
           WHILE WS-ROW NOT > 3 BEGIN
               MOVE 1 TO WS-COLUMN
               UNTIL WS-COLUMN > 4 BEGIN
                   COMPUTE WS-CELL (WS-COLUMN) = WS-ROW * WS-COLUMN
                   ADD 1 TO WS-COLUMN
               ENDITER
               DISPLAY WS-LINE
               ADD 1 TO WS-ROW
           ENDITER
           SEQUENCE
               DISPLAY "THREE ROWS DONE"
           ENDSEQ
           EPROC
