       IDENTIFICATION DIVISION.
       PROGRAM-ID. STRUCT-POSIT.
      * POSIT states a hypothesis, QUIT abandons it for the ADMIT
      * part. The outer POSIT is labelled, so that QUIT :SEARCH leaves
      * it from inside the inner POSIT and the loop.
       ENVIRONMENT DIVISION.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-CODES              VALUE "A1B2C3D4E5".
           05  WS-CODE           PIC XX OCCURS 5.
       77  WS-WANTED             PIC XX VALUE SPACES.
       77  WS-INDEX              PIC 9 VALUE 0.
       PROCEDURE DIVISION.
       MAIN-LINE SECTION.
       MAIN-START.
           MOVE "C3" TO WS-WANTED
           PERFORM CHECK-CODE
           MOVE "ZZ" TO WS-WANTED
           PERFORM CHECK-CODE
           MOVE SPACES TO WS-WANTED
           PERFORM CHECK-CODE
           STOP RUN.
           PROC CHECK-CODE
           :SEARCH POSIT
               POSIT
                   IF WS-WANTED = SPACES QUIT
                   MOVE 1 TO WS-INDEX
                   WHILE WS-INDEX NOT > 5 BEGIN
                       IF WS-CODE (WS-INDEX) = WS-WANTED QUIT :SEARCH
                       ADD 1 TO WS-INDEX
                   ENDITER
                   DISPLAY WS-WANTED " IS UNKNOWN"
               ADMIT
                   DISPLAY "NO CODE GIVEN"
               ENDPOSIT
           ADMIT
               DISPLAY WS-WANTED " IS CODE NUMBER " WS-INDEX
           ENDPOSIT
           EPROC
