#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the example
programs, the shipped vocabulary and small cases of the kinds the tests use.
Run from the project's folder: python3 fuzz/make_seeds.py [TARGET]... (every target without
one; the corpora of the other targets also hold the inputs fuzzing found)."""
import glob
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = open(os.path.join(ROOT, "data", "STRTABLE.TXT"), "rb").read()


def put(target, name, data):
    folder = os.path.join(ROOT, "fuzz", "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def source(lines):
    return "".join("       " + l + "\n" if not l.startswith("!") else l[1:] + "\n"
                   for l in lines).encode()


SNIPPETS = {
    "copy": source(["IDENTIFICATION DIVISION.", "PROGRAM-ID. C.", "DATA DIVISION.",
                    "WORKING-STORAGE SECTION.", "COPY REC.", "COPY REC REPLACING ==A== BY ==AA==.",
                    "01  W.", "    05  X PIC X(3).", "COPY SELF.", "PROCEDURE DIVISION.",
                    "    STOP RUN."]),
    "continued": source(["IDENTIFICATION DIVISION.", "DATA DIVISION.", "WORKING-STORAGE SECTION.",
                         "01  LIT PIC X(40) VALUE 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789012345",
                         "!      -    '6789'.", "!      -    ", "01  N PIC 9(4)", "!      -    V99.",
                         "EJECT", "SKIP2", "PROCEDURE DIVISION.", "    DISPLAY 'X'."]),
    "occurs": source(["DATA DIVISION.", "WORKING-STORAGE SECTION.", "01  T.",
                      "    05  A OCCURS 99999.", "        10  B OCCURS 99999.",
                      "            15  C PIC S9(7)V99 COMP SYNC OCCURS 99.",
                      "    05  D REDEFINES A PIC X(10).", "    66  E RENAMES A THRU D.",
                      "    88  F VALUE 'Y' 'N'.", "77  G PIC X(1000).",
                      "01  H PIC 9(18) COMP-3 SIGN LEADING SEPARATE."]),
    "structured": source(["PROCEDURE DIVISION.", "PROC MAIN.", "    IF A = B",
                          "        WHILE X < 3 BEGIN", "            UNTIL Y BEGIN",
                          "                ADD 1 TO X", "            ENDITER", "        ENDITER",
                          "    ELSE", "        POSIT P1 BEGIN QUIT P1 ENDPOSIT", "    END-IF.",
                          "    SELECT CASE A = 1 BEGIN", "        MOVE 1 TO B", "    OTHERWISE",
                          "        CONTINUE", "    ENDSELECT", "EPROC"]),
    "dollar": source(["!      *$PEXAMINE                        V", "IDENTIFICATION DIVISION.",
                      "DATA DIVISION.", "!      *$DFOO                            L",
                      "01  FOO.", "    05  BAR PIC X."]),
}


def run_seeds():
    programs = {os.path.basename(p): open(p, "rb").read()
                for p in sorted(glob.glob(os.path.join(ROOT, "examples", "*.CBL")))}
    programs.update({k + ".CBL": v for k, v in SNIPPETS.items()})
    header = len(TABLE).to_bytes(2, "big")
    # Byte 0: hook (1 HOOKDUMP, 2 SRCHOOK), 4 fold case, 8 copybook, 16/32 rules, 64 COPY
    # expansion, 128 JSON and CSV output.
    flag_sets = [0x00, 0x01, 0x02, 0x04 | 0x80, 0x10 | 0x20, 0x10, 0x40, 0x41, 0x08]
    for name, text in programs.items():
        for flags in flag_sets:
            put("fuzz_run", "%s-%02x" % (name.lower(), flags), bytes([flags]) + header + TABLE + text)
    put("fuzz_run", "no-table", bytes([0, 0, 0]) + SNIPPETS["occurs"])
    put("fuzz_run", "short-table", bytes([1, 0, 40]) + TABLE[:40] + SNIPPETS["dollar"])


def cobpic_seeds():
    pictures = ["X(10)", "S9(5)V99", "9(3)V9(2)", "ZZZ9", "-9(4)", "ZZ,ZZ9.99", "1(16)", "99V",
                "I9", "S(3)", "X(0)", "X()", "9(A2)", "X(12", "9(99999999999999", "$$$,$$9.99CR",
                "+++9DB", "*(5).99", "B9/9", "PPP999", "9(5)PPP", "A(4)X", "N(20)", "S9(18) ",
                "X(999999999)X(999999999)"]
    for i, p in enumerate(pictures):
        b = p.encode()
        put("fuzz_cobpic", "picture-%02d" % i, len(b).to_bytes(2, "big", signed=True) + b)
    put("fuzz_cobpic", "negative", (-5).to_bytes(2, "big", signed=True) + b"XXXX")


def format_seeds():
    def chunk(division, key, size, kind, add):
        k = key.ljust(30)[:30].encode()
        return bytes([" IEDP".index(division)]) + k + bytes([size, kind]) + b" " * 7 + bytes([add])

    def entry(division, key, subtype):
        # A "$" line's positions 9-48 hold a record's first 40 columns.
        return (division + key.ljust(30) + subtype).ljust(40).encode()

    lookups = [chunk("P", "MOVE", 1, 0, 0), chunk("D", "PIC", 1, 0, 0), chunk("D", "OCCURS", 1, 1, 0),
               chunk("P", "ZZZZ", 1, 0, 0), chunk(" ", "", 0, 0, 0), chunk("I", "PROGRAM-ID", 3, 0, 0)]
    adds = [entry("P", "EXAMINE", "V") + b"\x01", entry("D", "BLOB", "L") + b"\x01",
            chunk("P", "EXAMINE", 2, 0, 0), chunk("D", "BLOB", 1, 0, 0)]
    header = len(TABLE).to_bytes(2, "big")
    put("fuzz_format", "table-lookups", header + TABLE + b"".join(lookups))
    put("fuzz_format", "table-adds", header + TABLE + b"".join(adds))
    put("fuzz_format", "empty-table-adds", b"\x00\x00" + b"".join(adds * 3))
    lines = TABLE.split(b"\n")
    put("fuzz_format", "half-table", len(b"\n".join(lines[:70])).to_bytes(2, "big") +
        b"\n".join(lines[:70]) + b"".join(lookups))


def command_line_seeds():
    cases = [
        ["", "PROG.CBL\n"],
        ["a::b:", "PROG.CBL\r\n", "--json=X", "--csv", "Y", "--rules=IBM", "-Icpy", "P.CBL"],
        ["cpy", "", "--json", "X", "--csv", "X", "P.CBL"],
        ["", "", "--json", "P.CBL", "P.CBL"],
        ["", "", "--json", "STRTABLE.TXT", "P.CBL"],
        ["", "", "--json=./RECTABLE.DAT", "p.cbl"],
        ["", "typed name longer than forty characters, cut there\n", "--hook=hookdump"],
        ["", "", "--hook", "SRCHOOK", "--", "-odd-name"],
        ["", "", "--strtable=T.TXT", "--copy-ext", "inc", "--copy-ext=.copy", "--copybook", "P.CBL"],
        ["", "", "--fold-case", "--no-fast-path", "--listing", "-", "--html=H", "P.CBL"],
        ["", "", "--rules"], ["", "", "--bogus=1"], ["", "", "-x"], ["", "", "A", "B"],
        ["", "", "--module-path", "M", "--module-path=N", "--hook", "nosuch", "P.CBL"],
        ["", "NAME WITH SPACE\x1aREST", "--help"],
        ["::", "P.CBL", "-I", "", "--json="],
    ]
    for i, c in enumerate(cases):
        put("fuzz_command_line", "args-%02d" % i, b"\0".join(x.encode("latin-1") for x in c))


def files_seeds():
    programs = {os.path.basename(p): open(p, "rb").read()
                for p in sorted(glob.glob(os.path.join(ROOT, "examples", "*.CBL")))}
    header = len(TABLE).to_bytes(2, "big")
    # Byte 0: hook (bits 0-1), JSON and CSV (4), earlier outputs (8), fault (bits 4-6),
    # the source repeated past the input buffer (128).
    for name in ("CUSTOMER.CBL", "STRUCT-READER.CBL", "SYNCBIN.CBL"):
        for hook in (0, 1, 2):
            for fault in range(8):
                for extra in (0x0C, 0x80 | 0x08):
                    flags = hook | (fault << 4) | extra
                    put("fuzz_files", "%s-%02x" % (name.lower(), flags), bytes([flags]) + header + TABLE + programs[name])
    put("fuzz_files", "empty", bytes([0x0C, 0, 0]))


def copybook_seeds():
    def src(lines):
        return source(["IDENTIFICATION DIVISION.", "DATA DIVISION.", "WORKING-STORAGE SECTION."] + lines +
                      ["PROCEDURE DIVISION.", "    STOP RUN."])

    def cpy(lines):
        return source(lines)

    cases = {
        # A (cpy/A.cpy) copies B three times; B (cpy/B.cpy) copies C (cpy2/C.cpy).
        "fan-out": (0xC0, src(["COPY A."]), [(0, cpy(["01  A-REC.", "COPY B.", "COPY B.", "COPY B."])),
                                            (1, cpy(["    05  B-F PIC X(2).", "COPY C."])),
                                            (2, cpy(["    05  C-F PIC 9(3) COMP."]))]),
        "cycle": (0x40, src(["COPY A."]), [(0, cpy(["01  A-REC.", "    05  X PIC X.", "COPY B."])),
                                          (1, cpy(["COPY A.", "    05  Y PIC X."]))]),
        "self": (0x00, src(["COPY SRC."]), []),
        "library": (0xC0, src(["COPY D OF LIB.", "COPY A IN LIB.", "COPY A."]),
                    [(0, cpy(["01  A1 PIC X."])), (3, cpy(["01  D1 PIC X(4)."])),
                     (4, cpy(["01  LIB-A PIC 9(4) COMP-3."]))]),
        "shadowed": (0xC0, src(["COPY B.", "COPY F.", "COPY G.", "COPY H.", "COPY 'E.cpy'."]),
                     [(1, cpy(["01  B-LOWER PIC X."])), (8, cpy(["01  B-UPPER PIC X."])),
                      (6, cpy(["01  F1 PIC X."])), (7, cpy(["01  G1 PIC X."])), (9, cpy(["01  H1 PIC X."])),
                      (5, cpy(["01  E1 PIC X."]))]),
        "replacing": (0x60, src(["COPY A REPLACING ==:P:== BY ==WS== LEADING ==X== BY ==Y==.",
                                 "COPY A SUPPRESS.", "COPY B", "     REPLACING 'Q' BY 'R'."]),
                      [(0, cpy(["01  :P:-REC.", "    05  :P:-F PIC X VALUE 'Q'.", "    05  XA PIC 9."])),
                       (1, cpy(["01  B-REC PIC X VALUE 'Q'."]))]),
    }
    # A chain of 18 copybooks, past the depth limit of 16.
    chain = [(10 + i, cpy(["    05  L%d PIC X." % i, "COPY C%d." % (i + 2)])) for i in range(18)]
    cases["deep"] = (0xC0, src(["01  DEEP.", "COPY C1."]), chain)
    for name, (flags, program, parts) in cases.items():
        slots = [b""] * (max([p for p, _ in parts] + [-1]) + 1)
        for place, text in parts:
            slots[place] = text
        for extra in (0, 0x10 | 0x20 | 0x04):
            put("fuzz_copybooks", "%s-%02x" % (name, flags | extra), bytes([flags | extra]) + b"\0".join([program] + slots))


def layout_seeds():
    import random
    rnd = random.Random(18)
    # 600 elementary items of one record: past the 500-item table.
    put("fuzz_layout", "overflow", bytes([0]) + bytes([0, 0x10 | 1, 0]) + bytes([1, 0x10 | 1, 0]) * 600)
    put("fuzz_layout", "overflow-mf", bytes([1]) + bytes([0, 0x10 | 3, 0x11]) + bytes([1, 0x10 | 3, 0x11]) * 520)
    for i in range(12):
        put("fuzz_layout", "random-%02d" % i, bytes([i & 7]) + bytes(rnd.randrange(256) for _ in range(3 * rnd.randint(5, 700))))


def data_seeds():
    cust = open(os.path.join(ROOT, "examples", "CUSTREC.CPY"), "rb").read()
    dat = open(os.path.join(ROOT, "examples", "CUSTREC.DAT"), "rb").read()
    whens = b"W CUST-TYPE=R:CUST-RETAIL\nW CUST-TYPE=T:CUST-TRADE\n"

    def seed(name, b0, b1, b2, n, text, data, choices=b""):
        put("fuzz_data", name, bytes([b0, b1, b2, n]) + len(data).to_bytes(2, "little") +
            text + b"\0" + data + choices)

    ibm = 1 << 3
    # The example customer file under ibm: every output, the REDEFINES choices.
    seed("cust-csv-json", ibm, 0 << 5, 1, 0, cust, dat, whens)
    seed("cust-check", ibm, 1 << 5, 2, 0, cust, dat, b"R CUST-DETAIL=CUST-TRADE\n")
    seed("cust-dump", ibm, 2 << 5, 0, 0, cust, dat, whens)
    seed("cust-range", ibm, 3 << 5, 3 << 4 | 4, 0x3A, cust, dat, b"C cust-rec\n")
    # Every usage and clause the reader decodes, in ASCII and EBCDIC files, in each format.
    usages = source(["01  U.", "    05  Z PIC S9(3).", "    05  ZL PIC S9(3) SIGN LEADING SEPARATE.",
                     "    05  P PIC S9(5)V99 COMP-3.", "    05  B2 PIC 9(4) COMP.",
                     "    05  B5 PIC S9(9) COMP-5.", "    05  BX PIC 9(5) COMP-X.",
                     "    05  F1 COMP-1.", "    05  F2 COMP-2.", "    05  SC PIC 9(3)PP.",
                     "    05  N PIC N(2).", "    05  E PIC ZZ9.99-.", "    05  C PIC 99.",
                     "    05  T OCCURS 1 TO 3 DEPENDING ON C.", "        10  TV PIC X(2)."])
    for fmt in range(5):
        data = bytes(range(48, 48 + 60))
        if fmt in (1, 2, 3):
            rec = len(data).to_bytes(2, "big") + b"\0\0" + data
            data = (len(rec) + 4).to_bytes(2, "big") + b"\0\0" + rec if fmt == 2 else rec
        elif fmt == 4:
            data = data[:30] + b"\n" + data[30:] + b"\r\n"
        seed("usages-%d" % fmt, fmt, 0, 1, 0, usages, data)
        seed("usages-ibm-%d" % fmt, fmt | ibm, 4 << 5 | 11, 2, 0, usages, bytes(b ^ 0xC0 for b in data))
    seed("usages-gnucobol-ibm", 2 << 3, 5 << 5, 0, 0x21, usages, bytes(range(256)))
    seed("program", 0x80 | 0x20, 7 << 5, 0, 0, source(["IDENTIFICATION DIVISION.", "PROGRAM-ID. P.",
         "DATA DIVISION.", "WORKING-STORAGE SECTION."]) + usages.lower(), bytes(120))


TARGETS = {"fuzz_run": run_seeds, "fuzz_cobpic": cobpic_seeds, "fuzz_format": format_seeds,
           "fuzz_command_line": command_line_seeds, "fuzz_files": files_seeds,
           "fuzz_copybooks": copybook_seeds, "fuzz_layout": layout_seeds, "fuzz_data": data_seeds}
for target in sys.argv[1:] or TARGETS:
    TARGETS[target]()
