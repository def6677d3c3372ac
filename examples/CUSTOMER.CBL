000100 IDENTIFICATION DIVISION.                                         CUSTOMER
000200 PROGRAM-ID. CUSTOMER.                                            CUSTOMER
000300* READS THE CUSTOMER MASTER AND LISTS ACCOUNTS IN ARREARS.        CUSTOMER
000400 ENVIRONMENT DIVISION.                                            CUSTOMER
000500 INPUT-OUTPUT SECTION.                                            CUSTOMER
000600 FILE-CONTROL.                                                    CUSTOMER
000700     SELECT CUSTOMER-FILE ASSIGN TO "CUSTMAST.DAT"                CUSTOMER
000800         ORGANIZATION IS LINE SEQUENTIAL.                         CUSTOMER
000900 DATA DIVISION.                                                   CUSTOMER
001000 FILE SECTION.                                                    CUSTOMER
001100 FD  CUSTOMER-FILE.                                               CUSTOMER
001200 01  CUSTOMER-RECORD.                                             CUSTOMER
001300     05  CUST-NUMBER             PIC 9(6).                        CUSTOMER
001400     05  CUST-NAME.                                               CUSTOMER
001500         10  CUST-SURNAME        PIC X(20).                       CUSTOMER
001600         10  CUST-INITIALS       PIC X(3).                        CUSTOMER
001700     05  CUST-ADDRESS            PIC X(30) OCCURS 3.              CUSTOMER
001800     05  CUST-BALANCE            PIC S9(7)V99 COMP-3.             CUSTOMER
001900     05  CUST-CREDIT-LIMIT       PIC 9(5) COMP.                   CUSTOMER
002000     05  CUST-LAST-ORDER         PIC 9(8).                        CUSTOMER
002100     05  CUST-ORDER-DATE REDEFINES CUST-LAST-ORDER.               CUSTOMER
002200         10  ORDER-YEAR          PIC 9(4).                        CUSTOMER
002300         10  ORDER-MONTH         PIC 99.                          CUSTOMER
002400         10  ORDER-DAY           PIC 99.                          CUSTOMER
002500                                                                  CUSTOMER
002600 WORKING-STORAGE SECTION.                                         CUSTOMER
002700 01  WS-COUNTERS.                                                 CUSTOMER
002800     05  WS-RECORDS-READ         PIC 9(5) COMP VALUE ZERO.        CUSTOMER
002900     05  WS-IN-ARREARS           PIC 9(5) COMP VALUE ZERO.        CUSTOMER
003000     05  WS-END-FLAG             PIC X VALUE "N".                 CUSTOMER
003100         88  END-OF-FILE         VALUE "Y".                       CUSTOMER
003200 01  WS-HEADING                  PIC X(67) VALUE                  CUSTOMER
003300     "CUSTOMERS WHOSE BALANCE IS OVER THEIR CREDIT LIMIT, BY NUMBECUSTOMER
003400-    "R ORDER".                                                   CUSTOMER
003500 PROCEDURE DIVISION.                                              CUSTOMER
003600 MAIN-PARAGRAPH.                                                  CUSTOMER
003700     OPEN INPUT CUSTOMER-FILE.                                    CUSTOMER
003800     DISPLAY WS-HEADING.                                          CUSTOMER
003900     PERFORM READ-CUSTOMER UNTIL END-OF-FILE.                     CUSTOMER
004000     CLOSE CUSTOMER-FILE.                                         CUSTOMER
004100     DISPLAY "RECORDS READ " WS-RECORDS-READ.                     CUSTOMER
004200     DISPLAY "IN ARREARS   " WS-IN-ARREARS.                       CUSTOMER
004300     STOP RUN.                                                    CUSTOMER
004400 READ-CUSTOMER.                                                   CUSTOMER
004500     READ CUSTOMER-FILE                                           CUSTOMER
004600         AT END MOVE "Y" TO WS-END-FLAG                           CUSTOMER
004700     NOT AT END                                                   CUSTOMER
004800         ADD 1 TO WS-RECORDS-READ                                 CUSTOMER
004900         IF CUST-BALANCE > CUST-CREDIT-LIMIT                      CUSTOMER
005000             ADD 1 TO WS-IN-ARREARS                               CUSTOMER
005100             DISPLAY CUST-NUMBER " " CUST-SURNAME                 CUSTOMER
005200         END-IF                                                   CUSTOMER
005300     END-READ.                                                    CUSTOMER
