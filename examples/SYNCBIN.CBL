000100 IDENTIFICATION DIVISION.                                         SYNCBIN
000200 PROGRAM-ID. SYNCBIN.                                             SYNCBIN
000300* A CONTROL BLOCK SHARED WITH AN ASSEMBLER ROUTINE: ITS BINARY    SYNCBIN
000400* FIELDS ARE SYNCHRONISED, SO SLACK BYTES ALIGN THEM ON 4 BYTES.  SYNCBIN
000500 ENVIRONMENT DIVISION.                                            SYNCBIN
000600 DATA DIVISION.                                                   SYNCBIN
000700 WORKING-STORAGE SECTION.                                         SYNCBIN
000800 01  CTL-BLOCK.                                                   SYNCBIN
000900     05  CTL-EYECATCHER          PIC X(5)  VALUE "CTLBK".         SYNCBIN
001000     05  CTL-LENGTH              PIC S9(4) COMP SYNC.             SYNCBIN
001100     05  CTL-FLAGS               PIC X.                           SYNCBIN
001200     05  CTL-RECORD-COUNT        PIC S9(9) COMP SYNC.             SYNCBIN
001300     05  CTL-BYTE-COUNT          PIC S9(15) COMP SYNCHRONIZED.    SYNCBIN
001400     05  CTL-RETURN-CODE         PIC S9(4) COMP.                  SYNCBIN
001500     05  CTL-SLOT OCCURS 3 TIMES.                                 SYNCBIN
001600         10  CTL-SLOT-ID         PIC X(3).                        SYNCBIN
001700         10  CTL-SLOT-ADDRESS    PIC S9(9) COMP SYNC.             SYNCBIN
001800     05  CTL-CHECKSUM            PIC 9(8) COMP SYNC.              SYNCBIN
001900 PROCEDURE DIVISION.                                              SYNCBIN
002000 MAIN-PARAGRAPH.                                                  SYNCBIN
002100     MOVE 1 TO CTL-RECORD-COUNT.                                  SYNCBIN
002200     DISPLAY CTL-EYECATCHER " " CTL-RECORD-COUNT.                 SYNCBIN
002300     STOP RUN.                                                    SYNCBIN
