// The rows of a result kept as one array of values: rows keep their values apart
// however they are added, moved on or let go of.
#include "platform/ado/rows.h"

#include <QString>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using ado::Rows;

// Builds one row from a brace list; an empty list gives a row of width 0, which the second test
// relies on.
QVector<QVariant> R(std::initializer_list<QVariant> values) { return QVector<QVariant>(values); }

// Reads every row back as a plain vector, so a whole result compares with one EXPECT_EQ however
// the rows are held inside.
QVector<QVector<QVariant>> All(const Rows& rows) {
    QVector<QVector<QVariant>> out;
    for (const auto& row : rows) out.append(row.toVector());
    return out;
}

TEST(Rows, EveryRowHasTheWidthOfTheFirst) {
    Rows rows;
    EXPECT_TRUE(rows.isEmpty());
    rows.append(R({1, QStringLiteral("uno")}));
    rows.append(R({2}));                                 // filled with an empty value
    rows.append(R({3, QStringLiteral("tres"), 99}));     // cut to the width
    // appendRow takes a width and a function of the column index: index 0 gives 4 and index 1
    // gives 44, so the row reads {4, 44}.
    rows.appendRow(2, [](int i) { return QVariant(i == 0 ? 4 : 44); });
    EXPECT_EQ(rows.width(), 2);
    EXPECT_EQ(All(rows), (QVector<QVector<QVariant>>{R({1, QStringLiteral("uno")}), R({2, QVariant()}),
                                                     R({3, QStringLiteral("tres")}), R({4, 44})}));
    // A filled column reads as an invalid QVariant both through value() and through operator[].
    EXPECT_EQ(rows[1].value(1), QVariant());
    EXPECT_FALSE(rows[1][1].isValid());
    // Reading with value() past the end returns an empty result, while valueAt() past the end
    // throws, as the next test checks.
    EXPECT_EQ(rows.value(7), QVector<QVariant>()) << "a row out of range reads empty";
    EXPECT_EQ(rows[0].value(5), QVariant());

    rows.setRow(1, R({20, QStringLiteral("dos")}));
    // valueAt returns a writable reference: assigning through it changes the stored value of row
    // 3, column 1.
    rows.valueAt(3, 1) = QStringLiteral("cuatro");
    EXPECT_EQ(rows[1].toVector(), R({20, QStringLiteral("dos")}));
    EXPECT_EQ(rows.last().toVector(), R({4, QStringLiteral("cuatro")}));

    // Dropping 3 of 4 rows leaves the fourth first; dropping 5 when only 1 is left empties the
    // rows without an error.
    rows.removeFirst(3);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toVector(), R({4, QStringLiteral("cuatro")}));
    rows.removeFirst(5);
    EXPECT_TRUE(rows.isEmpty());
    rows.append(R({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(rows.width(), 3) << "with no rows left the next row sets the width";
}

TEST(Rows, AValueOutsideTheRowsIsRefusedAndNoRowChanges) {
    Rows rows;
    rows.append(R({}));
    // The empty first row set the width to 0, so this row of 0 columns matches it.
    rows.appendRow(0, [](int) { return QVariant(1); });
    ASSERT_EQ(rows.width(), 0);
    ASSERT_EQ(rows.size(), 2);
    // At width 0 the replacing values are cut away, so row 1 stays empty.
    rows.setRow(1, R({1, QStringLiteral("uno")}));  // nothing to replace
    EXPECT_THROW(rows.valueAt(0, 0), std::out_of_range) << "a row of width 0 has no value";
    EXPECT_TRUE(rows[0].isEmpty());
    EXPECT_TRUE(rows[1].isEmpty());
    // Outside the rows, an error; nothing of any row changes.
    Rows twoRows{R({1, 2}), R({3, 4})};
    // Each pair is outside in exactly one coordinate: column 2 of width 2, column -1, row 2 of 2
    // rows, row -1.
    for (const auto& [r, column] : std::vector<std::pair<qsizetype, int>>{{0, 2}, {1, -1}, {2, 0}, {-1, 0}})
        EXPECT_THROW(twoRows.valueAt(r, column), std::out_of_range) << r << ", " << column;
    EXPECT_EQ(All(twoRows), (QVector<QVector<QVariant>>{R({1, 2}), R({3, 4})}));
}

TEST(Rows, RowsMovedOnLeaveTheRestWhereTheyWere) {
    Rows source{R({1, QStringLiteral("a")}), R({2, QStringLiteral("b")}), R({3, QStringLiteral("c")}),
                R({4, QStringLiteral("d")})};
    Rows target;
    // Arguments are the source, the first row and the count: rows 1 and 2 are taken.
    target.appendRows(source, 1, 2);
    EXPECT_EQ(All(target), (QVector<QVector<QVariant>>{R({2, QStringLiteral("b")}), R({3, QStringLiteral("c")})}));
    EXPECT_EQ(source.size(), 4) << "the source keeps its rows; the moved ones are left empty";
    EXPECT_EQ(source[3].toVector(), R({4, QStringLiteral("d")}));
    target.appendRows(source, 3, 10);  // no more than there are
    EXPECT_EQ(target.size(), 3);
    EXPECT_EQ(target.last().toVector(), R({4, QStringLiteral("d")}));

    Rows rest{R({5, QStringLiteral("e")}), R({6, QStringLiteral("f")})};
    // From an rvalue source, rows from index 1 on are taken and the source is left empty, which
    // the next check reads.
    target.appendRows(std::move(rest), 1);
    EXPECT_TRUE(rest.isEmpty());
    EXPECT_EQ(target.size(), 4);
    EXPECT_EQ(target.last().toVector(), R({6, QStringLiteral("f")}));
    target.appendRows(Rows{}, 0);
    EXPECT_EQ(target.size(), 4);

    Rows wider{R({1, 2, 3})};
    Rows narrower{R({4, 5})};
    wider.appendRows(narrower, 0, 1);
    EXPECT_EQ(wider.last().toVector(), R({4, 5, QVariant()})) << "rows of another width are filled as append does";
}

TEST(Rows, ABigResultKeepsEveryRowAcrossItsBlocks) {
    // Three values a row: a block holds a few thousand rows, so these span several.
    constexpr int kRows = 50000;
    Rows rows;
    // Row i holds i*10, i*10+1 and i*10+2, so holds() checks the first and last column against a
    // row number; row 9000, for example, holds 90000 and 90002.
    for (int i = 0; i < kRows; ++i) rows.appendRow(3, [i](int k) { return QVariant(i * 10 + k); });
    ASSERT_EQ(rows.size(), kRows);
    const auto holds = [](const Rows& r, qsizetype at, int number) {
        return r[at][0].toInt() == number * 10 && r[at][2].toInt() == number * 10 + 2;
    };
    for (int i = 0; i < kRows; ++i)
        if (!holds(rows, i, i)) FAIL() << "row " << i;

    // After 9000 rows are dropped, index i holds row number 9000 + i.
    rows.removeFirst(9000);  // more than a block
    ASSERT_EQ(rows.size(), kRows - 9000);
    EXPECT_TRUE(holds(rows, 0, 9000));
    EXPECT_TRUE(holds(rows, rows.size() - 1, kRows - 1));
    rows.valueAt(1, 1) = QStringLiteral("cambiado");
    EXPECT_EQ(rows[1][1], QVariant(QStringLiteral("cambiado")));
    EXPECT_TRUE(holds(rows, 2, 9002));

    Rows moved;
    // Index 20000 now holds row number 29000, so moved row i holds 29000 + i.
    moved.appendRows(rows, 20000, 15000);
    ASSERT_EQ(moved.size(), 15000);
    for (int i = 0; i < 15000; ++i)
        if (!holds(moved, i, 29000 + i)) FAIL() << "moved row " << i;

    // Removing exactly the remaining size empties the rows; the next append then sets a fresh
    // width of 3.
    rows.removeFirst(rows.size());
    EXPECT_TRUE(rows.isEmpty());
    rows.append(R({1, 2, 3}));
    EXPECT_EQ(rows.first().toVector(), R({1, 2, 3}));
    // The copy is taken before the change, so its row 0 must still hold 29000.
    const Rows copy = moved;
    moved.valueAt(0, 0) = -1;
    EXPECT_TRUE(holds(copy, 0, 29000)) << "a copy keeps its values when the original changes";
}

}  // namespace
