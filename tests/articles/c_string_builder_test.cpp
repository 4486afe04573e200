/*
 * Exercises cStringBuilder, a text buffer whose Length is the text held and whose Capacity grows
 * in whole multiples of ChunkSize, which is 8192 by default. Capacity never shrinks on a
 * replacement or a Remove, and it drops to zero on Clear or on an empty replacement. Insert and
 * Remove check their positions against Length and raise a numbered VbError when out of range,
 * leaving the text as it was. Find counts from 1, answers 0 for no match, and looks only at the
 * text, never at the spare room. HeapMinimize gives back whole steps of spare room.
 */
#include "articles/c_string_builder.h"

#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the action and returns the number of the VbError it raises, or 0 when it returns normally;
// the tables use 0 for "no error".
long ErrorNumber(const std::function<void()>& action) {
    try {
        action();
    } catch (const vb::VbError& e) {
        return e.Number;
    }
    return 0;
}

// Builds a builder already holding text, for tests that start from content.
cStringBuilder With(const QString& text) {
    cStringBuilder b;
    b.Append(text);
    return b;
}

TEST(cStringBuilder, NewObjectIsEmptyWithDefaultStep) {
    cStringBuilder b;
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.ChunkSize(), 8192);
    EXPECT_EQ(b.toString(), QString());
}

TEST(cStringBuilder, GrowsInWholeSteps) {
    struct Case {
        int appended;
        int capacity;
    } cases[] = {{1, 8192}, {8192, 8192}, {8193, 16384}, {10000, 16384}};
    for (const Case& c : cases) {
        cStringBuilder b;
        // Letters cycle from a to z, so checking the last character shows the right one was
        // written last.
        for (int i = 0; i < c.appended; ++i) b.Append(QString(QChar(u'a' + i % 26)));
        EXPECT_EQ(b.Length(), c.appended);
        EXPECT_EQ(b.Capacity(), c.capacity) << c.appended;
        EXPECT_EQ(b.toString().size(), c.appended);
        EXPECT_EQ(b.toString().back(), QChar(u'a' + (c.appended - 1) % 26));
    }
}

TEST(cStringBuilder, AppendVariantsAndTheString) {
    cStringBuilder b;
    b.Append(QString());
    EXPECT_EQ(b.Capacity(), 0) << "an empty append does not grow";
    b.AppendNL(QStringLiteral("uno"));
    b.AppendByVal(QStringLiteral("dos"));
    // AppendNL adds CR LF after its text, so "uno" then "dos" reads "uno\r\ndos".
    EXPECT_EQ(b.toString(), QStringLiteral("uno\r\ndos"));

    b.TheString(QStringLiteral("xy"));
    EXPECT_EQ(b.toString(), QStringLiteral("xy"));
    EXPECT_EQ(b.Capacity(), 8192) << "never shrinks when replaced";

    b.TheString(QString());
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.Capacity(), 0);

    b.Append(QStringLiteral("abc"));
    b.Clear();
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.Capacity(), 0);
}

TEST(cStringBuilder, InsertAtEachPlace) {
    struct Case {
        int index;
        QString expected;
        long error;
    } cases[] = {
        {0, QStringLiteral("XYabc"), 0},
        {1, QStringLiteral("aXYbc"), 0},
        {3, QStringLiteral("abcXY"), 0},
        {4, QStringLiteral("abc"), 9},
        {-1, QStringLiteral("abc"), 9},
    };
    // Valid insert positions run from 0 (before the first character) to Length (after the last); 4
    // and -1 on a three-character text raise error 9 and leave "abc".
    for (const Case& c : cases) {
        cStringBuilder b = With(QStringLiteral("abc"));
        EXPECT_EQ(ErrorNumber([&] { b.Insert(c.index, QStringLiteral("XY")); }), c.error) << c.index;
        EXPECT_EQ(b.toString(), c.expected) << c.index;
        EXPECT_EQ(b.Length(), c.expected.size());
    }
    cStringBuilder b = With(QStringLiteral("abc"));
    b.InsertByVal(2, QStringLiteral("-"));
    EXPECT_EQ(b.toString(), QStringLiteral("ab-c"));
}

TEST(cStringBuilder, InsertThatGrowsKeepsTheTail) {
    cStringBuilder b;
    b.ChunkSize(4);
    b.Append(QStringLiteral("abcd"));
    // With a step of 4, "abcd" fills one step; inserting six characters makes ten, rounded up to
    // three steps (12), and the tail "cd" must be moved past the inserted text.
    b.Insert(2, QStringLiteral("123456"));
    EXPECT_EQ(b.toString(), QStringLiteral("ab123456cd"));
    EXPECT_EQ(b.Capacity(), 12);
}

TEST(cStringBuilder, RemoveRanges) {
    struct Case {
        int index;
        int count;
        QString expected;
        long error;
    } cases[] = {
        {2, 1, QStringLiteral("ab"), 0},
        {0, 3, QString(), 0},
        {1, 1, QStringLiteral("ac"), 0},
        {3, 0, QStringLiteral("abc"), 0},
        {2, 2, QStringLiteral("abc"), 9},
        {4, 0, QStringLiteral("abc"), 9},
        {-1, 1, QStringLiteral("abc"), 9},
        {1, -1, QStringLiteral("abc"), 9},
    };
    // Index plus count may reach Length but not pass it: (3,0) is an empty removal at the end,
    // while (2,2) asks for one character past "abc" and fails. Remove never changes Capacity.
    for (const Case& c : cases) {
        cStringBuilder b = With(QStringLiteral("abc"));
        EXPECT_EQ(ErrorNumber([&] { b.Remove(c.index, c.count); }), c.error) << c.index << "," << c.count;
        EXPECT_EQ(b.toString(), c.expected) << c.index << "," << c.count;
        EXPECT_EQ(b.Capacity(), 8192);
    }
}

TEST(cStringBuilder, FindLooksOnlyInsideTheContents) {
    cStringBuilder b = With(QStringLiteral("Hola mundo"));
    // Positions count from 1, so the first "o" of "Hola mundo" is at 2. A start below 1 searches
    // from the beginning, and a start past Length finds nothing.
    EXPECT_EQ(b.Find(QStringLiteral("o")), 2);
    EXPECT_EQ(b.Find(QStringLiteral("o"), 3), 10) << "the last character";
    EXPECT_EQ(b.Find(QStringLiteral("o"), -5), 2);
    EXPECT_EQ(b.Find(QStringLiteral("MUNDO")), 0);
    EXPECT_EQ(b.Find(QStringLiteral("MUNDO"), 1, cStringBuilder::Comparacion::SinMayusculas), 6);
    EXPECT_EQ(b.Find(QStringLiteral("o"), 11), 0);
    EXPECT_EQ(b.Find(QStringLiteral("o"), 500), 0);

    // Remove leaves the old characters in the spare room; the next checks show Find ignores them,
    // even for a match that begins in the text and ends beyond Length.
    b.Remove(4, 6);  // "Hola"; "mundo" is left over as filler
    EXPECT_EQ(b.toString(), QStringLiteral("Hola"));
    EXPECT_EQ(b.Find(QStringLiteral("mundo")), 0);
    EXPECT_EQ(b.Find(QStringLiteral("a m")), 0) << "a match reaching into the filler";
}

TEST(cStringBuilder, HeapMinimizeLeavesAtMostOneStepSpare) {
    cStringBuilder b;
    b.TheString(QString(24576, QLatin1Char('x')));
    // 24576 characters fill three steps; keeping 100 of them leaves the capacity at three steps
    // until HeapMinimize brings it down to one step, the smallest that holds 100.
    b.Remove(100, 24476);
    ASSERT_EQ(b.Capacity(), 24576);
    b.HeapMinimize();
    EXPECT_EQ(b.Capacity(), 8192);
    EXPECT_EQ(b.toString(), QString(100, QLatin1Char('x')));
    b.Append(QStringLiteral("y"));
    EXPECT_EQ(b.toString().size(), 101);

    cStringBuilder small = With(QStringLiteral("abc"));
    small.HeapMinimize();
    EXPECT_EQ(small.Capacity(), 8192) << "spare room of at most one step is kept";
}

TEST(cStringBuilder, ChunkSizeRefusesValuesThatStopOrOverflowGrowth) {
    struct Case {
        int32_t value;
        long error;
    } cases[] = {{1073741823, 0}, {1073741824, 6}, {0, 5}, {-8, 5}, {16, 0}};
    for (const Case& c : cases) {
        cStringBuilder b;
        b.ChunkSize(10);
        EXPECT_EQ(ErrorNumber([&] { b.ChunkSize(c.value); }), c.error) << c.value;
        // A refused value leaves the previous step, 10, in place.
        EXPECT_EQ(b.ChunkSize(), c.error ? 10 : c.value);
    }
}

}  // namespace
