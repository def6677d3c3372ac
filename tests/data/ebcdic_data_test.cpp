// Mainframe data made byte by byte as z/OS stores it (EBCDIC text, zoned signs C/D/F,
// packed nibbles, big-endian binaries, hexadecimal floating point), decoded under --rules ibm.
#include <gtest/gtest.h>

#include "data/code_page.h"
#include "data/field_decoder.h"
#include "data/data_support.h"

using qmtest::hexBytes;
using qmtest::runData;

namespace {

// The sizes here are the same under the mainframe's rules and GnuCOBOL's IBM dialect: COMP of
// 4, 9 and 18 digits is 2, 4 and 8 bytes, COMP-3 digits / 2 + 1, PIC N 2 bytes a position.
const std::vector<std::string> kRecord = {
    "01  EREC.",
    "    05  E-NAME   PIC X(8).",
    "    05  E-ZPOS   PIC S9(3).",
    "    05  E-ZNEG   PIC S9(3).",
    "    05  E-ZF     PIC S9(3).",
    "    05  E-ZU     PIC 9(3).",
    "    05  E-ZLS    PIC S9(3) SIGN LEADING SEPARATE.",
    "    05  E-ZL     PIC S9(3) SIGN IS LEADING.",
    "    05  E-PK     PIC S9(5)V99 COMP-3.",
    "    05  E-PKU    PIC 9(3) COMP-3.",
    "    05  E-PKC    PIC S9(3) PACKED-DECIMAL.",
    "    05  E-H      PIC S9(4) COMP.",
    "    05  E-F      PIC S9(9) BINARY.",
    "    05  E-D      PIC S9(18) COMP.",
    "    05  E-U      PIC 9(4)V99 COMP.",
    "    05  E-S1     COMP-1.",
    "    05  E-S2     COMP-2.",
    "    05  E-PR     PIC 9(3)PP.",
    "    05  E-PL     PIC PP99.",
    "    05  E-N      PIC N(3).",
    "    05  E-C5     PIC S9(4) COMP-5.",
};

const std::string kBytes =
    "C1C2C3404040 4040"  // "ABC" and five spaces
    "F1F2C3"             // +123: sign zone C
    "F1F2D3"             // -123: sign zone D
    "F1F2F3"             // 123: zone F, unsigned form, positive
    "F0F4F2"             // 042
    "60F0F0F7"           // "-007", sign leading separate
    "D1F2F3"             // -123, sign in the first byte's zone
    "1234567D"           // -12345.67
    "123F"               // 123, unsigned sign nibble F
    "123C"               // +123
    "FFFE"               // -2
    "000F4240"           // 1,000,000
    "FFFFFFFFFFFFFFFF"   // -1
    "00003039"           // 12345, two places: 123.45
    "C276A000"           // -118.625 (short hexadecimal floating point)
    "4110000000000000"   // 1.0 (long)
    "F1F2F3"             // 123 with PP: 12300
    "F1F2"               // PP99: 0.0012
    "004100E920AC"       // "Aé€" in UTF-16
    "FF9C";              // -100: COMP-5 is big-endian on the mainframe too

TEST(EbcdicData, EveryStorageFormDecodesToItsValue) {
  const auto r = runData(kRecord, hexBytes(kBytes), {"--rules", "ibm", "--csv", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.console,
            "E-NAME,E-ZPOS,E-ZNEG,E-ZF,E-ZU,E-ZLS,E-ZL,E-PK,E-PKU,E-PKC,E-H,E-F,E-D,E-U,E-S1,"
            "E-S2,E-PR,E-PL,E-N,E-C5\n"
            "ABC,123,-123,123,42,-7,-123,-12345.67,123,123,-2,1000000,-1,123.45,-118.625,1,"
            "12300,0.0012,Aé€,-100\n");
  EXPECT_EQ(r.errors, "");
}

// Every sign of the mainframe's packed and zoned decimals: A, C, E and F positive, B and D
// negative, in the packed sign nibble and in the zoned sign zone alike.
TEST(EbcdicData, EverySignNibbleAndZone) {
  const std::vector<std::string> rec = {"01 R.", "   05 P PIC S9(3) COMP-3.", "   05 Z PIC S9(2)."};
  std::string data, expected = "P,Z\n";
  for (const char* sign : {"A", "B", "C", "D", "E", "F"}) {
    data += hexBytes(std::string("123") + sign + "F4" + sign + "5");
    const bool negative = *sign == 'B' || *sign == 'D';
    expected += std::string(negative ? "-123,-45" : "123,45") + "\n";
  }
  const auto r = runData(rec, data, {"--rules", "ibm", "--csv", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.console, expected);
}

TEST(EbcdicData, JsonKeepsNumbersBareAndTextQuoted) {
  const auto r = runData({"01 R.", "   05 A PIC X(2).", "   05 B PIC S9(3)V9 COMP-3."},
                         hexBytes("C17F 01234D"), {"--rules", "ibm", "--jsonl", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.console, "{\"A\":\"A\\\"\",\"B\":-123.4}\n");
}

// Hexadecimal floating point: the examples of IBM's z/Architecture Principles of Operation
// and the usual conversions.
TEST(EbcdicData, HexadecimalFloatingPoint) {
  struct Case {
    const char* usage;
    const char* hex;
    const char* value;
  } cases[] = {
      {"COMP-1", "42640000", "100"},          {"COMP-1", "C276A000", "-118.625"},
      {"COMP-1", "41100000", "1"},
      // 0.1 keeps 21 bits of its fraction in the short form: the text reads back as that value.
      {"COMP-1", "4019999A", "0.100000024"},
      {"COMP-1", "00000000", "0"},            {"COMP-1", "3F100000", "0.00390625"},
      {"COMP-2", "401999999999999A", "0.1"}, {"COMP-2", "C276A00000000000", "-118.625"},
      // The largest short value lies beyond IEEE single precision: written at double's.
      {"COMP-1", "7FFFFFFF", "7.2370051459731155e+75"},
  };
  qm::data::CodePage cp;
  std::string error;
  ASSERT_TRUE(cp.load("cp037", error));
  qm::data::FieldDecoder dec(cp);
  for (const Case& c : cases) {
    qm::data::DataField f;
    f.kind = std::string(c.usage) == "COMP-1" ? qm::data::FieldKind::Float
                                               : qm::data::FieldKind::Double;
    f.size = f.kind == qm::data::FieldKind::Float ? 4 : 8;
    f.hexFloat = true;
    f.bigEndian = true;
    const std::string bytes = hexBytes(c.hex);
    qm::data::TextOut out;
    qm::data::ValueType type;
    EXPECT_EQ(dec.decode(f, reinterpret_cast<const unsigned char*>(bytes.data()), out, type),
              qm::data::Fault::None);
    EXPECT_EQ(out.view(), c.value) << c.hex;
  }
}

// The same bytes under the code pages of several countries, as IBM's code page tables give
// them.
TEST(EbcdicData, CodePages) {
  struct Case {
    const char* encoding;
    const char* text;
  } cases[] = {
      {"cp037", "¢!@¤Ý[{"},   {"cp1140", "¢!@€Ý[{"}, {"cp273", "ÄÜ§¤Ý¬ä"},
      {"cp500", "[]@¤Ý¬{"},   {"cp285", "$!@¤Ý^{"},  {"cp297", "°§à¤Ý¬é"},
      {"IBM-1047", "¢!@¤[Ý{"}, {"1148", "[]@€Ý¬{"},
  };
  for (const Case& c : cases) {
    const auto r = runData({"01 T PIC X(7)."}, hexBytes("4A5A7C9FADBAC0"),
                           {"--rules", "ibm", "--encoding", c.encoding, "--csv", "-"});
    EXPECT_EQ(r.console, std::string("T\n") + c.text + "\n") << c.encoding << r.errors;
  }
}

// Invalid mainframe values: each kind of fault once, with the --check report naming them.
TEST(EbcdicData, InvalidPackedAndZonedValues) {
  const std::vector<std::string> rec = {
      "01 R.", "   05 Z PIC S9(3).", "   05 U PIC 9(3).", "   05 P PIC S9(3) COMP-3.",
      "   05 Q PIC 9(3) COMP-3."};
  const std::string good = "F1F2C3 F0F0F1 123C 123F";
  const std::string data = hexBytes(good +
                                    "F1C1C3 F0F0F1 123C 123F"   // 2: a letter in a digit place
                                    "F1F2F3 F0F0D1 12AC 123F"   // 3: -1 unsigned; nibble A
                                    "404040 F0F0F1 1233 123D"   // 4: spaces; sign 3; unsigned -
                                    + good);
  const auto r = runData(rec, data, {"--rules", "ibm", "--check"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.console,
            "file DATA.DAT: 50 bytes, fixed-length records of 10 bytes\n"
            "record R (10 bytes), rules ibm, encoding cp037\n"
            "records read: 5\n"
            "invalid values: 6 in 3 records (records 2, 3, 4)\n"
            "  Z (offset 0, PIC S9(3) DISPLAY): 2 invalid (not a digit: 1, spaces: 1), "
            "records 2, 4\n"
            "  U (offset 3, PIC 9(3) DISPLAY): 1 invalid (negative sign in an unsigned item: 1), "
            "record 3\n"
            "  P (offset 6, PIC S9(3) PACKED-DECIMAL): 2 invalid (packed digit above 9: 1, packed "
            "sign nibble is a digit: 1), records 3, 4\n"
            "  Q (offset 8, PIC 9(3) PACKED-DECIMAL): 1 invalid (negative sign in an unsigned "
            "item: 1), record 4\n"
            "result: NOT VALID\n");
  // In CSV the value is its bytes' hex with a marker, and the run goes on.
  const auto csv = runData(rec, data, {"--rules", "ibm", "--csv", "-"});
  EXPECT_EQ(csv.exitCode, 1);
  EXPECT_EQ(csv.console,
            "Z,U,P,Q\n123,1,123,123\n!X'F1C1C3',1,123,123\n123,!X'F0F0D1',!X'12AC',123\n"
            "!X'404040',1,!X'1233',!X'123D'\n123,1,123,123\n");
  EXPECT_EQ(csv.errors,
            "quillmap data: DATA.DAT: 6 invalid values in 3 records (records 2, 3, 4), written "
            "as the hex of their bytes (see --check)\n");
}

// Double-byte text (the layout rules here do not give PIC G its two bytes yet, so the item is
// made directly): IBM939's DBCS part, full-width A and the DBCS space; and national text
// with a surrogate pair, and a lone surrogate that is no character.
TEST(EbcdicData, DoubleByteAndNationalText) {
  qm::data::CodePage cp;
  std::string error;
  ASSERT_TRUE(cp.load("cp037", error));
  qm::data::FieldDecoder dec(cp);
  struct Case {
    qm::data::FieldKind kind;
    const char* hex;
    const char* text;  // null: not valid
  } cases[] = {
      {qm::data::FieldKind::Dbcs, "42C1 4040", "\xEF\xBC\xA1"},
      {qm::data::FieldKind::National, "0041 D83D DE00 0020", "A\xF0\x9F\x98\x80"},
      {qm::data::FieldKind::National, "0041 DC00", nullptr},
  };
  for (const Case& c : cases) {
    qm::data::DataField f;
    f.kind = c.kind;
    const std::string bytes = hexBytes(c.hex);
    f.size = static_cast<std::int64_t>(bytes.size());
    qm::data::TextOut out;
    qm::data::ValueType type;
    const auto fault =
        dec.decode(f, reinterpret_cast<const unsigned char*>(bytes.data()), out, type);
    if (!c.text) {
      EXPECT_EQ(fault, qm::data::Fault::BadCharacter) << c.hex;
      continue;
    }
    EXPECT_EQ(fault, qm::data::Fault::None) << c.hex;
    EXPECT_EQ(out.view(), c.text) << c.hex;
  }
}

}  // namespace
