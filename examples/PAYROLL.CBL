000100 IDENTIFICATION DIVISION.                                         PAYROLL
000200 PROGRAM-ID. PAYROLL.                                             PAYROLL
000300* WEEKLY PAYROLL: ONE RECORD PER EMPLOYEE AND PAY PERIOD.         PAYROLL
000400 ENVIRONMENT DIVISION.                                            PAYROLL
000500 INPUT-OUTPUT SECTION.                                            PAYROLL
000600 FILE-CONTROL.                                                    PAYROLL
000700     SELECT PAY-FILE ASSIGN TO "PAYROLL.DAT"                      PAYROLL
000800         ORGANIZATION IS SEQUENTIAL.                              PAYROLL
000900 DATA DIVISION.                                                   PAYROLL
001000 FILE SECTION.                                                    PAYROLL
001100 FD  PAY-FILE.                                                    PAYROLL
001200 01  PAY-RECORD.                                                  PAYROLL
001300     05  PAY-EMPLOYEE-ID         PIC 9(7).                        PAYROLL
001400     05  PAY-EMPLOYEE-NAME.                                       PAYROLL
001500         10  PAY-SURNAME         PIC X(25).                       PAYROLL
001600         10  PAY-FORENAME        PIC X(15).                       PAYROLL
001700     05  PAY-DEPARTMENT          PIC X(4).                        PAYROLL
001800     05  PAY-GRADE               PIC 99.                          PAYROLL
001900     05  PAY-PERIOD-END          PIC 9(8).                        PAYROLL
002000     05  PAY-HOURS.                                               PAYROLL
002100         10  PAY-BASIC-HOURS     PIC 9(3)V99 COMP-3.              PAYROLL
002200         10  PAY-OVERTIME-HOURS  PIC 9(3)V99 COMP-3.              PAYROLL
002300     05  PAY-RATE                PIC 9(4)V9(4) COMP-3.            PAYROLL
002400     05  PAY-GROSS               PIC S9(7)V99 COMP-3.             PAYROLL
002500     05  PAY-DEDUCTION OCCURS 6 TIMES.                            PAYROLL
002600         10  PAY-DEDUCTION-CODE  PIC XX.                          PAYROLL
002700         10  PAY-DEDUCTION-AMT   PIC S9(5)V99 COMP-3.             PAYROLL
002800     05  PAY-NET                 PIC S9(7)V99 COMP-3.             PAYROLL
002900     05  PAY-YEAR-TO-DATE.                                        PAYROLL
003000         10  PAY-YTD-GROSS       PIC S9(9)V99 COMP-3.             PAYROLL
003100         10  PAY-YTD-TAX         PIC S9(9)V99 COMP-3.             PAYROLL
003200     05  FILLER                  PIC X(10).                       PAYROLL
003300 WORKING-STORAGE SECTION.                                         PAYROLL
003400 01  WS-TOTALS.                                                   PAYROLL
003500     05  WS-EMPLOYEES            PIC 9(5).                        PAYROLL
003600     05  WS-TOTAL-GROSS          PIC S9(11)V99 COMP-3.            PAYROLL
003700     05  WS-TOTAL-NET            PIC S9(11)V99 COMP-3.            PAYROLL
003800 77  WS-END-FLAG                 PIC X VALUE "N".                 PAYROLL
003900     88  END-OF-PAY              VALUE "Y".                       PAYROLL
004000 PROCEDURE DIVISION.                                              PAYROLL
004100 MAIN-PARAGRAPH.                                                  PAYROLL
004200     OPEN INPUT PAY-FILE.                                         PAYROLL
004300     PERFORM READ-PAY UNTIL END-OF-PAY.                           PAYROLL
004400     CLOSE PAY-FILE.                                              PAYROLL
004500     DISPLAY "EMPLOYEES " WS-EMPLOYEES.                           PAYROLL
004600     STOP RUN.                                                    PAYROLL
004700 READ-PAY.                                                        PAYROLL
004800     READ PAY-FILE                                                PAYROLL
004900         AT END MOVE "Y" TO WS-END-FLAG                           PAYROLL
005000     NOT AT END                                                   PAYROLL
005100         ADD 1 TO WS-EMPLOYEES                                    PAYROLL
005200         ADD PAY-GROSS TO WS-TOTAL-GROSS                          PAYROLL
005300         ADD PAY-NET TO WS-TOTAL-NET                              PAYROLL
005400     END-READ.                                                    PAYROLL
