      * A customer record with two record types: retail (R) and trade (T).
       01  CUST-REC.
           05  CUST-ID         PIC X(6).
           05  CUST-NAME       PIC X(20).
           05  CUST-TYPE       PIC X.
           05  CUST-BALANCE    PIC S9(7)V99 COMP-3.
           05  CUST-ORDERS     PIC S9(4) COMP.
           05  CUST-DETAIL     PIC X(8).
           05  CUST-RETAIL     REDEFINES CUST-DETAIL.
               10  CUST-SINCE  PIC 9(8).
           05  CUST-TRADE      REDEFINES CUST-DETAIL.
               10  CUST-DISCOUNT PIC S9(3)V99 COMP-3.
               10  CUST-REGION PIC X(5).
