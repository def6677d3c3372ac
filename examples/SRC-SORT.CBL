       IDENTIFICATION DIVISION.
       PROGRAM-ID. SRC-SORT.
      * Ordinary COBOL that shares words with the structured notation:
      * PERFORM ... UNTIL, and the RETURN of a sort file.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT SORT-WORK ASSIGN TO "SRCSORT.TMP".
       DATA DIVISION.
       FILE SECTION.
       SD  SORT-WORK.
       01  SORT-RECORD.
           05  SORT-KEY          PIC 99.
           05  SORT-NAME         PIC X(10).
       WORKING-STORAGE SECTION.
       01  WS-NAMES.
           05  FILLER            PIC X(10) VALUE "PEAR".
           05  FILLER            PIC X(10) VALUE "FIG".
           05  FILLER            PIC X(10) VALUE "APPLE".
           05  FILLER            PIC X(10) VALUE "PLUM".
       01  WS-NAME-TABLE REDEFINES WS-NAMES.
           05  WS-NAME           PIC X(10) OCCURS 4.
       01  WS-KEYS               VALUE "30104020".
           05  WS-KEY            PIC 99 OCCURS 4.
       77  WS-INDEX              PIC 9 VALUE 0.
       77  WS-DONE               PIC X VALUE "N".
       PROCEDURE DIVISION.
       MAIN-LINE SECTION.
       MAIN-START.
           SORT SORT-WORK ON ASCENDING KEY SORT-KEY
               INPUT PROCEDURE IS GIVE-RECORDS
               OUTPUT PROCEDURE IS TAKE-RECORDS
           STOP RUN.
       GIVE-RECORDS SECTION.
       GIVE-START.
           PERFORM VARYING WS-INDEX FROM 1 BY 1 UNTIL WS-INDEX > 4
               MOVE WS-KEY (WS-INDEX) TO SORT-KEY
               MOVE WS-NAME (WS-INDEX) TO SORT-NAME
               RELEASE SORT-RECORD
           END-PERFORM.
       TAKE-RECORDS SECTION.
       TAKE-START.
           PERFORM UNTIL WS-DONE = "Y"
               RETURN SORT-WORK
                   AT END MOVE "Y" TO WS-DONE
                   NOT AT END DISPLAY SORT-KEY " " SORT-NAME
               END-RETURN
           END-PERFORM.
