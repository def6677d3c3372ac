000100 IDENTIFICATION DIVISION.                                         ORDERS
000200 PROGRAM-ID. ORDERS.                                              ORDERS
000300* ORDER RECORDS OF VARIABLE LENGTH: A HEADER AND UP TO 50 LINES.  ORDERS
000400 ENVIRONMENT DIVISION.                                            ORDERS
000500 INPUT-OUTPUT SECTION.                                            ORDERS
000600 FILE-CONTROL.                                                    ORDERS
000700     SELECT ORDER-FILE ASSIGN TO "ORDERS.DAT"                     ORDERS
000800         ORGANIZATION IS SEQUENTIAL.                              ORDERS
000900 DATA DIVISION.                                                   ORDERS
001000 FILE SECTION.                                                    ORDERS
001100 FD  ORDER-FILE                                                   ORDERS
001200     RECORD IS VARYING IN SIZE FROM 40 TO 1140 CHARACTERS.        ORDERS
001300 01  ORDER-RECORD.                                                ORDERS
001400     05  ORD-HEADER.                                              ORDERS
001500         10  ORD-NUMBER          PIC 9(8).                        ORDERS
001600         10  ORD-CUSTOMER        PIC 9(6).                        ORDERS
001700         10  ORD-DATE            PIC 9(8).                        ORDERS
001800         10  ORD-STATUS          PIC X.                           ORDERS
001900             88  ORD-OPEN        VALUE "O".                       ORDERS
002000             88  ORD-SHIPPED     VALUE "S".                       ORDERS
002100         10  ORD-TOTAL           PIC S9(9)V99 COMP-3.             ORDERS
002200         10  ORD-LINE-COUNT      PIC 9(3).                        ORDERS
002300         10  FILLER              PIC X(8).                        ORDERS
002400     05  ORD-LINE OCCURS 1 TO 50 TIMES                            ORDERS
002500             DEPENDING ON ORD-LINE-COUNT.                         ORDERS
002600         10  ORD-ITEM-CODE       PIC X(10).                       ORDERS
002700         10  ORD-QUANTITY        PIC 9(5) COMP-3.                 ORDERS
002800         10  ORD-UNIT-PRICE      PIC 9(7)V99 COMP-3.              ORDERS
002900         10  ORD-DISCOUNT-PCT    PIC V999 COMP-3.                 ORDERS
003000         10  ORD-LINE-NOTE       PIC X(6).                        ORDERS
003100 WORKING-STORAGE SECTION.                                         ORDERS
003200 01  WS-LINE-INDEX               PIC 9(3) COMP.                   ORDERS
003300 01  WS-ORDER-TABLE.                                              ORDERS
003400     05  WS-ORDERS-HELD          PIC 9(4) COMP.                   ORDERS
003500     05  WS-HELD-ORDER OCCURS 200 TIMES.                          ORDERS
003600         10  WS-HELD-NUMBER      PIC 9(8).                        ORDERS
003700         10  WS-HELD-TOTAL       PIC S9(9)V99 COMP-3.             ORDERS
003800 PROCEDURE DIVISION.                                              ORDERS
003900 MAIN-PARAGRAPH.                                                  ORDERS
004000     OPEN INPUT ORDER-FILE.                                       ORDERS
004100     READ ORDER-FILE.                                             ORDERS
004200     DISPLAY ORD-NUMBER " " ORD-LINE-COUNT.                       ORDERS
004300     CLOSE ORDER-FILE.                                            ORDERS
004400     STOP RUN.                                                    ORDERS
