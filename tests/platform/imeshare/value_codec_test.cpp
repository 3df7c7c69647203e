/*
 * Checks that the imeshare value codec writes each value as one fixed text and reads texts back
 * leniently. Hex encodings are uppercase and padded to the type's width, so 1000 becomes
 * "000003E8".
 */
#include "platform/imeshare/value_codec.h"

#include <gtest/gtest.h>

using namespace imeshare;

TEST(ValueCodec, EncodingsAreTheStoredTexts) {
    EXPECT_EQ(EncodeBool(true), "true");
    EXPECT_EQ(EncodeBool(false), "false");
    EXPECT_EQ(EncodeInt(2147450879), "2147450879");
    EXPECT_EQ(EncodeInt(-5), "-5");
    EXPECT_EQ(EncodeUInt32(0x8006004D), "8006004D");
    EXPECT_EQ(EncodeUInt32(1000), "000003E8");
    EXPECT_EQ(EncodeUInt64(0x1234ull), "0000000000001234");
    EXPECT_EQ(EncodeByte(0), "00");
    EXPECT_EQ(EncodeByte(0xAB), "AB");
    // The point packs y into the high 16 bits and x into the low ones: {-2,3} gives 0x0003FFFE.
    // EncodePoint writes that 32-bit value in decimal as signed, so {5,-1} gives 0xFFFF0005, which
    // is -65531.
    EXPECT_EQ(EncodePointHex(POINT{-2, 3}), "0003FFFE");
    EXPECT_EQ(EncodePoint(POINT{-2, 3}), "262142");
    EXPECT_EQ(EncodePoint(POINT{5, -1}), "-65531");
}

TEST(ValueCodec, BooleansAreExactlyTrueOrFalse) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    const Case cases[] = {{"true", true, true},   {"false", true, false}, {"TRUE", false, false},
                          {"True", false, false}, {"1", false, false},    {"", false, false},
                          {"true ", false, false}};
    for (const Case& c : cases) {
        // v starts as the opposite of the expected value, so a failed decode that leaves it
        // untouched can be told from one that writes it.
        bool v = !c.value;
        const bool before = v;
        EXPECT_EQ(DecodeBool(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : before) << c.text;
    }
}

TEST(ValueCodec, NumbersReadBackAsTheirReadersDo) {
    struct IntCase {
        const char* text;
        int value;
    };
    // DecodeInt skips leading spaces, takes a sign and stops at the first non-digit. It returns
    // true with 0 when there are no digits and clamps overflow to INT_MAX or INT_MIN.
    for (const IntCase& c : std::initializer_list<IntCase>{{"42", 42},
                                                           {"  -17x", -17},
                                                           {"abc", 0},
                                                           {"+8", 8},
                                                           {"99999999999", 2147483647},
                                                           {"-99999999999", INT_MIN}}) {
        int v = 7;
        EXPECT_TRUE(DecodeInt(c.text, &v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    DWORD u = 0;
    EXPECT_TRUE(DecodeUInt32("8006004D", &u));
    EXPECT_EQ(u, 0x8006004Du);
    EXPECT_TRUE(DecodeUInt32("0x1f", &u));
    EXPECT_EQ(u, 0x1Fu);
    u = 9;
    // A failed hex decode returns false and leaves the output at its old value, 9.
    EXPECT_FALSE(DecodeUInt32("zz", &u));
    EXPECT_EQ(u, 9u);
    ULONGLONG q = 0;
    EXPECT_TRUE(DecodeUInt64("FFFFFFFFFFFFFFFF", &q));
    EXPECT_EQ(q, ~0ull);
    BYTE b = 0;
    EXPECT_TRUE(DecodeByte("1FF", &b));  // low 8 bits kept
    EXPECT_EQ(b, 0xFF);

    // Round trips cover both ends of the 16-bit range and -1, where sign bits could bleed between
    // the halves.
    for (const POINT p : {POINT{-2, 3}, POINT{32767, -32768}, POINT{0, 0}, POINT{-1, -1}}) {
        POINT r;
        ASSERT_TRUE(DecodePointHex(EncodePointHex(p), &r));
        EXPECT_EQ(r, p);
        ASSERT_TRUE(DecodePoint(EncodePoint(p), &r));
        EXPECT_EQ(r, p);
    }
}
