000100 IDENTIFICATION DIVISION.                                         DATES
000200 PROGRAM-ID. DATES.                                               DATES
000300* ONE DATE FIELD SEEN IN SEVERAL SHAPES THROUGH REDEFINES.        DATES
000400 ENVIRONMENT DIVISION.                                            DATES
000500 DATA DIVISION.                                                   DATES
000600 WORKING-STORAGE SECTION.                                         DATES
000700 01  WS-POLICY.                                                   DATES
000800     05  POL-NUMBER              PIC X(10).                       DATES
000900     05  POL-START-DATE          PIC 9(8).                        DATES
001000     05  POL-START-PARTS REDEFINES POL-START-DATE.                DATES
001100         10  POL-START-CCYY      PIC 9(4).                        DATES
001200         10  POL-START-MM        PIC 99.                          DATES
001300         10  POL-START-DD        PIC 99.                          DATES
001400     05  POL-START-TEXT REDEFINES POL-START-DATE PIC X(8).        DATES
001500     05  POL-END-DATE            PIC 9(8).                        DATES
001600     05  POL-END-PARTS REDEFINES POL-END-DATE.                    DATES
001700         10  POL-END-CCYY        PIC 9(4).                        DATES
001800         10  POL-END-CCYY-R REDEFINES POL-END-CCYY.               DATES
001900             15  POL-END-CC      PIC 99.                          DATES
002000             15  POL-END-YY      PIC 99.                          DATES
002100         10  POL-END-MMDD        PIC 9(4).                        DATES
002200     05  POL-HISTORY OCCURS 4 TIMES.                              DATES
002300         10  POL-CHANGE-DATE     PIC 9(8).                        DATES
002400         10  POL-CHANGE-PARTS REDEFINES POL-CHANGE-DATE.          DATES
002500             15  POL-CHANGE-CCYY PIC 9(4).                        DATES
002600             15  POL-CHANGE-MMDD PIC 9(4).                        DATES
002700         10  POL-CHANGE-CODE     PIC X(2).                        DATES
002800     05  POL-PREMIUM             PIC S9(7)V99 COMP-3.             DATES
002900 01  WS-TODAY.                                                    DATES
003000     05  WS-TODAY-YYMMDD         PIC 9(6).                        DATES
003100     05  WS-TODAY-PARTS REDEFINES WS-TODAY-YYMMDD.                DATES
003200         10  WS-TODAY-YY         PIC 99.                          DATES
003300         10  WS-TODAY-MM         PIC 99.                          DATES
003400         10  WS-TODAY-DD         PIC 99.                          DATES
003500 PROCEDURE DIVISION.                                              DATES
003600 MAIN-PARAGRAPH.                                                  DATES
003700     ACCEPT WS-TODAY-YYMMDD FROM DATE.                            DATES
003800     DISPLAY "TODAY " WS-TODAY-YY "/" WS-TODAY-MM "/" WS-TODAY-DD.DATES
003900     STOP RUN.                                                    DATES
