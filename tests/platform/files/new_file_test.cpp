/*
 * Tests that files::NewFile puts its file under the target name only as a whole, for every pairing
 * of whether it is written under a temporary name with what then happens: linked to a free name,
 * linked where a file already is, replacing a symbolic link or a second hard name, or dropped.
 * Each case writes "new", names or drops the file, then calls dropTemporary before the object
 * ends. The folder must then hold exactly the expected names, with the right content at each.
 */
#include "platform/files/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Gives "(missing)" when the file cannot be opened, so a missing target fails the comparison
// instead of reading as empty.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The new file gets a name only as a whole, never over a file unless told to
// replace it, never through a link that lies at the name, and leaves no name of
// its own behind, whether it had none while written or one beside the target.
TEST(NewFile, GetsItsNameWholeAndLeavesNoOtherName) {
    enum class Then { LinkFree, LinkTaken, ReplaceLink, ReplaceSecondName, Drop };
    for (const bool namedTemporary : {false, true}) {
        for (const Then then : {Then::LinkFree, Then::LinkTaken, Then::ReplaceLink, Then::ReplaceSecondName, Then::Drop}) {
            SCOPED_TRACE(testing::Message() << "named temporary " << namedTemporary << ", case " << int(then));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString target = dir.filePath(QStringLiteral("f.ini"));
            const QString other = dir.filePath(QStringLiteral("other"));
            // Kept in QDir::Name order ("f.ini" before "other") to match the sorted listing below.
            QStringList expected{QStringLiteral("f.ini")};
            if (then == Then::LinkTaken) put(target, "old");
            if (then == Then::ReplaceLink || then == Then::ReplaceSecondName) {
                put(other, "other's");
                expected << QStringLiteral("other");
                if (then == Then::ReplaceLink) {
                    ASSERT_TRUE(QFile::link(other, target));
                } else {
                    // A hard link makes the target a second name of other's inode, so writing into
                    // it would change "other's" too.
                    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(target).constData()), 0);
                }
            }
            {
                files::NewFile made(QFile::encodeName(target), namedTemporary);
                ASSERT_GE(made.fd(), 0) << made.error();
                EXPECT_EQ(made.temporary().isEmpty(), !namedTemporary);
                ASSERT_EQ(::write(made.fd(), "new", 3), 3);
                switch (then) {
                case Then::LinkFree: EXPECT_EQ(made.link(QFile::encodeName(target)), 0); break;
                // A taken name is refused with EEXIST and keeps "old".
                case Then::LinkTaken: EXPECT_EQ(made.link(QFile::encodeName(target)), EEXIST); break;
                case Then::ReplaceLink:
                case Then::ReplaceSecondName: EXPECT_EQ(made.replace(QFile::encodeName(target)), 0); break;
                // Nothing gets the name, so the folder must end empty.
                case Then::Drop: expected.clear(); break;
                }
                // Expected to return 0 in every case, also after the file was named.
                EXPECT_EQ(made.dropTemporary(), 0);
            }
            // Hidden and System are included so that a leftover temporary with a dot name would be
            // listed.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name),
                      expected);
            if (then != Then::Drop) {
                EXPECT_EQ(contentOf(target), then == Then::LinkTaken ? "old" : "new");
            }
            if (then == Then::ReplaceLink || then == Then::ReplaceSecondName) {
                EXPECT_EQ(contentOf(other), "other's");
                EXPECT_FALSE(QFileInfo(target).isSymLink());
            }
        }
    }
}

}  // namespace
