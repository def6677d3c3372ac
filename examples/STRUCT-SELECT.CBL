       IDENTIFICATION DIVISION.
       PROGRAM-ID. STRUCT-SELECT.
      * A SELECT with conditional cases, an UNLESS case and OTHERWISE,
      * and a SELECTCASE, which opens with its first case.
       ENVIRONMENT DIVISION.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       77  WS-NUMBER             PIC 999 VALUE 0.
       PROCEDURE DIVISION.
       MAIN-LINE SECTION.
       MAIN-START.
           MOVE 0 TO WS-NUMBER
           PERFORM CLASSIFY
           MOVE 7 TO WS-NUMBER
           PERFORM CLASSIFY
           MOVE 42 TO WS-NUMBER
           PERFORM CLASSIFY
           MOVE 500 TO WS-NUMBER
           PERFORM CLASSIFY
           STOP RUN.
           PROC CLASSIFY
           SELECT
           CASE WS-NUMBER = 0 BEGIN
               DISPLAY "ZERO"
           UNLESS WS-NUMBER > 9 BEGIN
               DISPLAY WS-NUMBER " HAS ONE DIGIT"
           CASE WS-NUMBER < 100 BEGIN
               DISPLAY WS-NUMBER " HAS TWO DIGITS"
           OTHERWISE
               DISPLAY WS-NUMBER " HAS THREE DIGITS"
           ENDSELECT
           SELECTCASE WS-NUMBER > 100 BEGIN
               DISPLAY "  AND IS ABOVE A HUNDRED"
           ENDSELECT
           EPROC
