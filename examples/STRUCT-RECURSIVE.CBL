      *$PRETURN                        J
      * The line above makes RETURN a keyword of the notation (the
      * shipped vocabulary keeps it for the RETURN of a sort file).
       IDENTIFICATION DIVISION.
       PROGRAM-ID. STRUCT-RECURSIVE.
      * A recursive procedure: RCALL calls COUNTDOWN again, RETURN and
      * EPROC return to the level that called. WS-SP is the stack
      * pointer; the state variable holds one resume point per level.
       ENVIRONMENT DIVISION.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-STACK.
           05  WS-PSV            PIC 9(4) OCCURS 10.
       77  WS-SP                 PIC 99 VALUE 0.
       77  WS-N                  PIC 9 VALUE 0.
       PROCEDURE DIVISION.
       MAIN-LINE SECTION.
       MAIN-START.
           MOVE 3 TO WS-N
           PERFORM COUNTDOWN
           STOP RUN.
           RPROC COUNTDOWN PSVNAME WS-PSV PSVTHREAD WS-SP
           PROCBEGIN
           DISPLAY "DOWN " WS-N
           SELECT
           CASE WS-N = 1 BEGIN
               DISPLAY "BOTTOM"
               RETURN
           OTHERWISE
               SUBTRACT 1 FROM WS-N
               RCALL
               ADD 1 TO WS-N
           ENDSELECT
           DISPLAY "UP " WS-N
           EPROC
