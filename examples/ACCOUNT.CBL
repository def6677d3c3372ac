000100 IDENTIFICATION DIVISION.                                         ACCOUNT
000200 PROGRAM-ID. ACCOUNT.                                             ACCOUNT
000300* AN ACCOUNT RECORD SHARED WITH AN ASSEMBLER ROUTINE: DATES SEEN  ACCOUNT
000400* IN TWO SHAPES, A MONTHLY HISTORY TABLE, AND SYNCHRONISED BINARY ACCOUNT
000500* FIELDS THAT SLACK BYTES ALIGN ON 4 BYTES.                       ACCOUNT
000600 ENVIRONMENT DIVISION.                                            ACCOUNT
000700 DATA DIVISION.                                                   ACCOUNT
000800 WORKING-STORAGE SECTION.                                         ACCOUNT
000900 01  ACCT-RECORD.                                                 ACCOUNT
001000     05  ACCT-KEY.                                                ACCOUNT
001100         10  ACCT-BRANCH         PIC X(4).                        ACCOUNT
001200         10  ACCT-NUMBER         PIC 9(8).                        ACCOUNT
001300     05  ACCT-TYPE               PIC X.                           ACCOUNT
001400         88  ACCT-SAVINGS        VALUE "S".                       ACCOUNT
001500     05  ACCT-LIMIT              PIC S9(8) COMP SYNC.             ACCOUNT
001600     05  ACCT-BALANCE            PIC S9(9)V99 COMP-3.             ACCOUNT
001700     05  ACCT-OPENED             PIC 9(8).                        ACCOUNT
001800     05  ACCT-OPENED-PARTS REDEFINES ACCT-OPENED.                 ACCOUNT
001900         10  ACCT-OPENED-CCYY    PIC 9(4).                        ACCOUNT
002000         10  ACCT-OPENED-MM      PIC 99.                          ACCOUNT
002100         10  ACCT-OPENED-DD      PIC 99.                          ACCOUNT
002200     05  ACCT-HISTORY OCCURS 6 TIMES.                             ACCOUNT
002300         10  ACCT-HIST-YYMM      PIC 9(4).                        ACCOUNT
002400         10  ACCT-HIST-COUNT     PIC S9(4) COMP SYNC.             ACCOUNT
002500         10  ACCT-HIST-AMOUNT    PIC S9(9)V99 COMP-3.             ACCOUNT
002600     05  ACCT-ADDRESS            PIC X(60).                       ACCOUNT
002700     05  ACCT-ADDRESS-LINES REDEFINES ACCT-ADDRESS.               ACCOUNT
002800         10  ACCT-ADDRESS-LINE   PIC X(30) OCCURS 2 TIMES.        ACCOUNT
002900 PROCEDURE DIVISION.                                              ACCOUNT
003000 MAIN-PARAGRAPH.                                                  ACCOUNT
003100     MOVE SPACES TO ACCT-RECORD.                                  ACCOUNT
003200     STOP RUN.                                                    ACCOUNT
