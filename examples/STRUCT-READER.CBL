       IDENTIFICATION DIVISION.
       PROGRAM-ID. STRUCT-READER.
      * An inverted reader. NEXT-WORD hands back one word each time
      * it is performed: SREAD suspends it, and the next PERFORM goes
      * on just after the SREAD.
       ENVIRONMENT DIVISION.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-TEXT.
           05  WS-WORD           PIC X(8) OCCURS 4.
       77  WS-INDEX              PIC 9(4) VALUE 0.
       77  WS-CURRENT            PIC X(8) VALUE SPACES.
       77  WS-FINISHED           PIC X VALUE "N".
       77  WS-READER-STATE       PIC 9(4) VALUE 0.
       PROCEDURE DIVISION.
       MAIN-LINE SECTION.
       MAIN-START.
           MOVE "WORDS" TO WS-WORD (1)
           MOVE "COME" TO WS-WORD (2)
           MOVE "ONE BY" TO WS-WORD (3)
           MOVE "ONE" TO WS-WORD (4)
           PERFORM NEXT-WORD
           PERFORM SHOW-WORD UNTIL WS-FINISHED = "Y"
           DISPLAY "END OF WORDS"
           STOP RUN.
       SHOW-WORD SECTION.
       SHOW-START.
           DISPLAY WS-CURRENT
           PERFORM NEXT-WORD.
      * The inverted procedure: its state variable is WS-READER-STATE.
           IPROC NEXT-WORD PSVNAME WS-READER-STATE
           PROCBEGIN
               MOVE 1 TO WS-INDEX
               WHILE WS-INDEX NOT > 4 BEGIN
                   MOVE WS-WORD (WS-INDEX) TO WS-CURRENT
                   ADD 1 TO WS-INDEX
                   SREAD
               ENDITER
               MOVE "Y" TO WS-FINISHED
           EPROC
