/*
 * Converts between QString and Windows-1252 bytes, one byte for each character, so byte counts
 * match character counts. Bytes 0x80 to 0x9F go through kHigh in both directions, with the reverse
 * direction using a hash built on first use. Every other byte maps to the character of the same
 * number.
 */
#include "platform/vb/cp1252.h"

#include <QHash>

namespace vb {
namespace {

// Characters of the bytes 0x80 to 0x9F; the undefined ones keep their own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Built once from kHigh by the function-local static, then shared by every ToCp1252 call; each of
// the 32 characters maps back to its byte.
const QHash<char16_t, char>& reverseHigh() {
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i) t.insert(kHigh[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

}  // namespace

QByteArray ToCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    const QHash<char16_t, char>& high = reverseHigh();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A valid surrogate pair is one character outside the code page, so it gives one '?' and
        // skips its low unit. A lone surrogate goes to the hash lookup instead.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.append('?');  // one character outside the code page, one '?'
            ++i;
        } else if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(static_cast<char>(c));
        } else {
            // Characters from 0x80 to 0x9F and above 0xFF are looked up in the hash. A character
            // with no entry there becomes '?'.
            out.append(high.value(c, '?'));
        }
    }
    return out;
}

QString FromCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out.append(QChar(u >= 0x80 && u <= 0x9F ? kHigh[u - 0x80] : char16_t(u)));
    }
    return out;
}

QByteArray ToCp1252Fixed(const QString& text, int length, char fill) {
    // The cut counts bytes, which equal characters here. For example, "abc" with length 5 becomes
    // "abc  ", and "abcdef" with length 4 becomes "abcd".
    QByteArray bytes = ToCp1252(text).left(length);
    if (bytes.size() < length) bytes.append(length - bytes.size(), fill);
    return bytes;
}

}  // namespace vb
