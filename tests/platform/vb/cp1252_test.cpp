/*
 * Tests vb's Windows-1252 conversion. FromCp1252 decodes bytes into a QString, ToCp1252 encodes
 * back, and ToCp1252Fixed encodes into a field of fixed byte length. The checks cover the
 * 0x80–0x9F block, where the code page departs from Latin-1, a round trip of all 256 bytes, the
 * replacement of characters with no byte, and padding and cutting of fixed fields.
 */
#include "platform/vb/cp1252.h"

#include <gtest/gtest.h>

namespace {

// A byte of the block and the UTF-16 unit it decodes to. The five undefined bytes map to the
// control of the same number (0x81 to 0x0081), so they still round-trip.
struct HighByte {
    unsigned char byte;
    char16_t unicode;
};

// The whole 0x80-0x9F block: 27 characters and the 5 undefined bytes.
constexpr HighByte kHighBlock[] = {
    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
    {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
    {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
    {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
    {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
    {0x9E, 0x017E}, {0x9F, 0x0178},
};

// Each table entry is checked in both directions, so decoding and encoding must stay inverse over
// the block.
TEST(Cp1252, HighBlockMapsBothWays) {
    for (const HighByte& h : kHighBlock) {
        const QByteArray byte(1, static_cast<char>(h.byte));
        const QString ch(QChar(h.unicode));
        EXPECT_EQ(vb::FromCp1252(byte), ch) << std::hex << int(h.byte);
        EXPECT_EQ(vb::ToCp1252(ch), byte) << std::hex << int(h.byte);
    }
}

// Bytes below 0x80 and from 0xA0 up must decode to the unit of the same number; the block between
// is covered by the table above. Encoding the whole 256-character string must give back the exact
// bytes.
TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = vb::FromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 0x80; ++b) EXPECT_EQ(text.at(b).unicode(), b);
    for (int b = 0xA0; b < 0x100; ++b) EXPECT_EQ(text.at(b).unicode(), b);
    EXPECT_EQ(vb::ToCp1252(text), all);
}

// Each character with no byte becomes one '?', a surrogate pair counting as one character. U+0080
// has no byte, because byte 0x80 decodes to 0x20AC instead. An empty string gives an empty array.
TEST(Cp1252, CharactersWithoutAByteBecomeOneQuestionMarkEach) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("Respondió : Sí"), QByteArray("Respondi\xF3 : S\xED")},
        {QString(QChar(0x0080)), QByteArray("?")},      // a C1 control that the code page maps elsewhere
        {QString(QChar(0x0100)), QByteArray("?")},      // Ā
        {QStringLiteral("a\u4E2Db"), QByteArray("a?b")},  // CJK
        {QString::fromUtf8("x\xF0\x9F\x98\x80y"), QByteArray("x?y")},  // a surrogate pair is one character
        {QString(QChar(0xD800)), QByteArray("?")},      // a lone surrogate
        {QString(), QByteArray()},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::ToCp1252(c.text), c.bytes) << c.text.toStdString();
}

// The length counts bytes, one per character: shorter text is filled with the fill byte, longer
// text is cut, and a length of 0 gives an empty array.
TEST(Cp1252, FixedFieldsAreCutOrFilledToTheirLength) {
    const struct {
        QString text;
        int length;
        char fill;
        QByteArray bytes;
    } cases[] = {
        {"ABC", 5, ' ', QByteArray("ABC  ")},
        {"ABC", 5, '\0', QByteArray("ABC\0\0", 5)},
        {"ABCDEF", 4, ' ', QByteArray("ABCD")},
        {"Año", 3, ' ', QByteArray("A\xF1o")},  // one byte per character
        {"", 2, ' ', QByteArray("  ")},
        {"X", 0, ' ', QByteArray()},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::ToCp1252Fixed(c.text, c.length, c.fill), c.bytes) << c.text.toStdString();
}

}  // namespace
