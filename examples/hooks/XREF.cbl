       IDENTIFICATION DIVISION.
       PROGRAM-ID. XREF.
      *****************************************************************
      * XREF: a QUILLMAP hook written in COBOL. At the end of the input
      * it writes XREF.TXT, a cross-reference of the data names that
      * the PROCEDURE DIVISION uses: for every data name declared by a
      * level-number entry (01 to 49, 66, 77, 88; not FILLER), every
      * word of the PROCEDURE DIVISION that is that name, in the order
      * of the names and then of the program.
      *
      * The hook table carries no line numbers, so a reference is shown
      * by what the table does give:
      *   SENTENCE  the number of the call that carried it: the
      *             program's sentences counted from 1, as the built-in
      *             hook HOOKDUMP numbers its calls (a sentence of more
      *             than 500 items counts once for each call);
      *   COLUMN    the column of the source line where the word begins
      *             (blank for the words QUILLMAP generates when it
      *             translates the structured notation: they have none);
      *   VERB      the last verb before it in its sentence;
      *   PARAGRAPH the last paragraph or section name before it.
      *
      * Build and run it (in the folder that holds it and its
      * copybooks HOOKTAB.cpy and HOOKNUM.cpy):
      *   cobc -m XREF.cbl
      *   quillmap --module-path . --hook XREF PROGRAM.CBL
      *****************************************************************
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT XREF-FILE ASSIGN TO "XREF.TXT"
               ORGANIZATION IS LINE SEQUENTIAL
               FILE STATUS IS XR-FILE-STATUS.
       DATA DIVISION.
       FILE SECTION.
       FD  XREF-FILE.
       01  XREF-LINE                      PIC X(110).
       WORKING-STORAGE SECTION.
       COPY HOOKNUM.
       01  XR-FILE-STATUS                 PIC XX.
       01  XR-STATE.
           05  XR-CALLS                   PIC 9(7) COMP.
           05  XR-PHASE                   PIC X.
               88  XR-IN-PROCEDURE        VALUE "P".
           05  XR-SENTENCE-GOES-ON        PIC X.
               88  XR-CONTINUED           VALUE "Y".
           05  XR-VERB                    PIC X(30).
           05  XR-PARAGRAPH               PIC X(30).
           05  XR-NAMES-LEFT-OUT          PIC 9(7) COMP.
           05  XR-REFS-LEFT-OUT           PIC 9(7) COMP.
           05  XR-STARTED                 PIC X VALUE "N".
       01  XR-WORK.
           05  XR-COUNT                   PIC 9(4) COMP.
           05  XR-SLICE                   PIC 9(4) COMP.
           05  XR-I                       PIC 9(4) COMP.
           05  XR-J                       PIC 9(4) COMP.
           05  XR-WORD                    PIC X(30).
           05  XR-FOUND                   PIC 9(4) COMP.
           05  XR-NAMES-USED              PIC 9(5) COMP.
           05  XR-LAST-NAME               PIC X(30).
           05  XR-WRITE-FAILED            PIC X.
           05  XR-FAILED-STATUS           PIC XX.
       01  XR-NAMES.
           05  XR-NAME-COUNT              PIC 9(4) COMP.
           05  XR-NAME                    PIC X(30) OCCURS 2000 TIMES.
       01  XR-REFS.
           05  XR-REF-COUNT               PIC 9(5) COMP.
           05  XR-REF                     OCCURS 0 TO 20000 TIMES
                                          DEPENDING ON XR-REF-COUNT
                                          INDEXED BY XR-R.
               10  XR-REF-NAME            PIC X(30).
               10  XR-REF-SEQUENCE        PIC 9(5) COMP.
               10  XR-REF-SENTENCE        PIC 9(7) COMP.
               10  XR-REF-COLUMN          PIC 9(7) COMP.
               10  XR-REF-VERB            PIC X(30).
               10  XR-REF-PARAGRAPH       PIC X(30).
       01  XR-HEADING.
           05  FILLER       PIC X(31) VALUE "DATA NAME".
           05  FILLER       PIC X(9)  VALUE "SENTENCE".
           05  FILLER       PIC X(7)  VALUE "COLUMN".
           05  FILLER       PIC X(31) VALUE "VERB".
           05  FILLER       PIC X(9)  VALUE "PARAGRAPH".
       01  XR-DETAIL.
           05  XR-D-NAME                  PIC X(30).
           05  FILLER                     PIC X VALUE SPACE.
           05  XR-D-SENTENCE              PIC Z(7)9.
           05  FILLER                     PIC X VALUE SPACE.
           05  XR-D-COLUMN                PIC Z(5)9 BLANK WHEN ZERO.
           05  FILLER                     PIC X VALUE SPACE.
           05  XR-D-VERB                  PIC X(30).
           05  FILLER                     PIC X VALUE SPACE.
           05  XR-D-PARAGRAPH             PIC X(30).
       01  XR-NOTE.
           05  FILLER       PIC X(12) VALUE "NOT LISTED: ".
           05  XR-NOTE-COUNT              PIC Z(6)9.
           05  XR-NOTE-WHAT               PIC X(40).
       01  XR-SHOW-REFS                   PIC Z(6)9.
       01  XR-SHOW-NAMES                  PIC Z(4)9.
       LINKAGE SECTION.
       COPY HOOKTAB.
       PROCEDURE DIVISION USING HOOK-TABLE.
       XR-MAIN.
           MOVE 0 TO RETURN-CODE
           IF XR-STARTED NOT = "Y"
               PERFORM XR-START
           END-IF
           IF HOOK-END-OF-INPUT (1)
      *        EntryCount 0 when a sentence was open, then the last
      *        call of the run with EntryCount 1.
               IF HOOK-ENTRY-COUNT = 1
                   PERFORM XR-WRITE-REPORT
                   PERFORM XR-START
               END-IF
               GOBACK
           END-IF
           IF HOOK-ENTRY-COUNT > 500
               MOVE 500 TO XR-COUNT
           ELSE
               MOVE HOOK-ENTRY-COUNT TO XR-COUNT
           END-IF
           ADD 1 TO XR-CALLS
           IF XR-IN-PROCEDURE
               IF NOT XR-CONTINUED
                   MOVE SPACES TO XR-VERB
               END-IF
               PERFORM XR-PROCEDURE-SENTENCE
           ELSE
               IF NOT XR-CONTINUED
                   PERFORM XR-DATA-SENTENCE
               END-IF
           END-IF
      *    A call that fills a slice may go on in the next call.
           IF HOOK-BATCH-LIMIT = 0 OR HOOK-BATCH-LIMIT > 500
               MOVE 500 TO XR-SLICE
           ELSE
               MOVE HOOK-BATCH-LIMIT TO XR-SLICE
           END-IF
           IF XR-COUNT >= XR-SLICE
               MOVE "Y" TO XR-SENTENCE-GOES-ON
           ELSE
               MOVE "N" TO XR-SENTENCE-GOES-ON
           END-IF
           GOBACK.

       XR-START.
           MOVE 0 TO XR-CALLS XR-NAMES-LEFT-OUT XR-REFS-LEFT-OUT
                     XR-NAME-COUNT XR-REF-COUNT
           MOVE "D" TO XR-PHASE
           MOVE "N" TO XR-SENTENCE-GOES-ON
           MOVE SPACES TO XR-VERB XR-PARAGRAPH
           MOVE "Y" TO XR-STARTED.

      * Before the PROCEDURE DIVISION: a sentence whose first word is
      * a level number declares the data name that follows it.
       XR-DATA-SENTENCE.
           MOVE 0 TO XR-FOUND
           PERFORM VARYING XR-I FROM 1 BY 1
                   UNTIL XR-I > XR-COUNT OR XR-FOUND > 0
               IF HOOK-WORD (XR-I) OR HOOK-AREA-A-WORD (XR-I)
                   MOVE XR-I TO XR-FOUND
               END-IF
           END-PERFORM
           IF XR-FOUND = 0
               EXIT PARAGRAPH
           END-IF
           MOVE XR-FOUND TO XR-I
           IF HOOK-AREA-A-WORD (XR-I)
               AND HOOK-ITEM-TEXT (XR-I) (1:30) = "PROCEDURE"
               SET XR-IN-PROCEDURE TO TRUE
               EXIT PARAGRAPH
           END-IF
           IF NOT HOOK-WORD (XR-I) OR NOT HOOK-LEVEL-NUMBER (XR-I)
               EXIT PARAGRAPH
           END-IF
           ADD 1 TO XR-I
           PERFORM UNTIL XR-I > XR-COUNT OR HOOK-WORD (XR-I)
               ADD 1 TO XR-I
           END-PERFORM
           IF XR-I > XR-COUNT
               EXIT PARAGRAPH
           END-IF
           MOVE HOOK-ITEM-TEXT (XR-I) (1:30) TO XR-WORD
           IF XR-WORD = "FILLER"
               EXIT PARAGRAPH
           END-IF
           PERFORM XR-FIND-NAME
           IF XR-FOUND > 0
               EXIT PARAGRAPH
           END-IF
           IF XR-NAME-COUNT < 2000
               ADD 1 TO XR-NAME-COUNT
               MOVE XR-WORD TO XR-NAME (XR-NAME-COUNT)
           ELSE
               ADD 1 TO XR-NAMES-LEFT-OUT
           END-IF.

      * In the PROCEDURE DIVISION: paragraph names, verbs, and the
      * words that are declared data names.
       XR-PROCEDURE-SENTENCE.
           PERFORM VARYING XR-I FROM 1 BY 1 UNTIL XR-I > XR-COUNT
               EVALUATE TRUE
                   WHEN HOOK-AREA-A-WORD (XR-I)
                       MOVE HOOK-ITEM-TEXT (XR-I) (1:30)
                         TO XR-PARAGRAPH
                   WHEN HOOK-WORD (XR-I) AND HOOK-VERB (XR-I)
                       MOVE HOOK-ITEM-TEXT (XR-I) (1:30) TO XR-VERB
                   WHEN HOOK-WORD (XR-I)
                       MOVE HOOK-ITEM-TEXT (XR-I) (1:30) TO XR-WORD
                       PERFORM XR-FIND-NAME
                       IF XR-FOUND > 0
                           PERFORM XR-ADD-REFERENCE
                       END-IF
               END-EVALUATE
           END-PERFORM.

       XR-FIND-NAME.
           MOVE 0 TO XR-FOUND
           PERFORM VARYING XR-J FROM 1 BY 1
                   UNTIL XR-J > XR-NAME-COUNT OR XR-FOUND > 0
               IF XR-NAME (XR-J) = XR-WORD
                   MOVE XR-J TO XR-FOUND
               END-IF
           END-PERFORM.

       XR-ADD-REFERENCE.
           IF XR-REF-COUNT >= 20000
               ADD 1 TO XR-REFS-LEFT-OUT
               EXIT PARAGRAPH
           END-IF
           ADD 1 TO XR-REF-COUNT
           SET XR-R TO XR-REF-COUNT
           MOVE XR-WORD TO XR-REF-NAME (XR-R)
           MOVE XR-REF-COUNT TO XR-REF-SEQUENCE (XR-R)
           MOVE XR-CALLS TO XR-REF-SENTENCE (XR-R)
           MOVE HOOK-ITEM-INPUT-COLUMN (XR-I) TO HOOK-NUMBER-BYTES
      *    A column never set holds spaces, a number far beyond a line.
           IF HOOK-NUMBER > 999999
               MOVE 0 TO XR-REF-COLUMN (XR-R)
           ELSE
               MOVE HOOK-NUMBER TO XR-REF-COLUMN (XR-R)
           END-IF
           MOVE XR-VERB TO XR-REF-VERB (XR-R)
           MOVE XR-PARAGRAPH TO XR-REF-PARAGRAPH (XR-R).

       XR-WRITE-REPORT.
           IF XR-REF-COUNT > 1
               SORT XR-REF ON ASCENDING KEY XR-REF-NAME XR-REF-SEQUENCE
           END-IF
           OPEN OUTPUT XREF-FILE
           IF XR-FILE-STATUS NOT = "00"
               DISPLAY "XREF: CANNOT CREATE XREF.TXT (FILE STATUS "
                       XR-FILE-STATUS ")"
               MOVE 12 TO RETURN-CODE
               EXIT PARAGRAPH
           END-IF
           MOVE "N" TO XR-WRITE-FAILED
           WRITE XREF-LINE FROM XR-HEADING
           PERFORM XR-CHECK-WRITE
           MOVE 0 TO XR-NAMES-USED
           MOVE SPACES TO XR-LAST-NAME
           PERFORM VARYING XR-R FROM 1 BY 1 UNTIL XR-R > XR-REF-COUNT
               IF XR-REF-NAME (XR-R) NOT = XR-LAST-NAME
                   ADD 1 TO XR-NAMES-USED
                   MOVE XR-REF-NAME (XR-R) TO XR-LAST-NAME
               END-IF
               MOVE XR-REF-NAME (XR-R) TO XR-D-NAME
               MOVE XR-REF-SENTENCE (XR-R) TO XR-D-SENTENCE
               MOVE XR-REF-COLUMN (XR-R) TO XR-D-COLUMN
               MOVE XR-REF-VERB (XR-R) TO XR-D-VERB
               MOVE XR-REF-PARAGRAPH (XR-R) TO XR-D-PARAGRAPH
               WRITE XREF-LINE FROM XR-DETAIL
               PERFORM XR-CHECK-WRITE
           END-PERFORM
      *    What the tables had no room for is said, not left out.
           IF XR-NAMES-LEFT-OUT > 0
               MOVE XR-NAMES-LEFT-OUT TO XR-NOTE-COUNT
               MOVE " DATA NAMES BEYOND THE FIRST 2000"
                 TO XR-NOTE-WHAT
               PERFORM XR-WRITE-NOTE
           END-IF
           IF XR-REFS-LEFT-OUT > 0
               MOVE XR-REFS-LEFT-OUT TO XR-NOTE-COUNT
               MOVE " REFERENCES BEYOND THE FIRST 20000"
                 TO XR-NOTE-WHAT
               PERFORM XR-WRITE-NOTE
           END-IF
           CLOSE XREF-FILE
           PERFORM XR-CHECK-WRITE
           IF XR-WRITE-FAILED = "Y"
               DISPLAY "XREF: CANNOT WRITE XREF.TXT (FILE STATUS "
                       XR-FAILED-STATUS "); IT IS INCOMPLETE"
               MOVE 12 TO RETURN-CODE
               EXIT PARAGRAPH
           END-IF
           MOVE XR-REF-COUNT TO XR-SHOW-REFS
           MOVE XR-NAMES-USED TO XR-SHOW-NAMES
           DISPLAY "XREF: " FUNCTION TRIM (XR-SHOW-REFS)
                   " REFERENCES TO " FUNCTION TRIM (XR-SHOW-NAMES)
                   " DATA NAMES IN XREF.TXT".

       XR-WRITE-NOTE.
           WRITE XREF-LINE FROM XR-NOTE
           PERFORM XR-CHECK-WRITE.

       XR-CHECK-WRITE.
           IF XR-FILE-STATUS NOT = "00" AND XR-WRITE-FAILED = "N"
               MOVE "Y" TO XR-WRITE-FAILED
               MOVE XR-FILE-STATUS TO XR-FAILED-STATUS
           END-IF.
