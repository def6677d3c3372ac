       IDENTIFICATION DIVISION.
       PROGRAM-ID. SRC-WRITER.
      * An inverted writer. PUT-NUMBER takes one number each time it
      * is performed and prints them three to a line: SWRITE suspends
      * it until the next number comes, RESET starts it again at the
      * first cell. The loop that feeds it is an ordinary PERFORM
      * ... UNTIL, which the shipped vocabulary leaves to COBOL.
       ENVIRONMENT DIVISION.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-LINE.
           05  WS-CELL           PIC ZZ9 OCCURS 3.
       77  WS-NUMBER             PIC 99 VALUE 0.
       77  WS-WRITER-STATE       PIC 9(4) VALUE 0.
       PROCEDURE DIVISION.
       MAIN-LINE SECTION.
       MAIN-START.
           PERFORM FEED-ONE VARYING WS-NUMBER FROM 1 BY 1
               UNTIL WS-NUMBER > 7
           IF WS-WRITER-STATE NOT = 1
               DISPLAY WS-LINE " AND NO MORE"
           END-IF
           STOP RUN.
       FEED-ONE SECTION.
       FEED-START.
           PERFORM PUT-NUMBER.
           IPROC PUT-NUMBER PSVNAME WS-WRITER-STATE
           PROCBEGIN
               MOVE SPACES TO WS-LINE
               MOVE WS-NUMBER TO WS-CELL (1)
               SWRITE
               MOVE WS-NUMBER TO WS-CELL (2)
               SWRITE
               MOVE WS-NUMBER TO WS-CELL (3)
               DISPLAY WS-LINE
           RESET
