/*
 * Checks VkErrLog's text formatting against fixed strings, and how its log file is written. The
 * line, title and answer-word cases use one fixed moment, so each formatted line can be compared
 * byte for byte. The file cases run on a temporary folder: bytes appended in Windows-1252 with CR
 * LF line ends, a new file created with mode 0600, no write through a symbolic link or through a
 * hard link to a file this process holds open, and no open of a FIFO or of a path whose folder is
 * missing.
 */
#include "shared_library/vkerr_log.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every Linea case is formatted with this moment; the expected lines show its date month first and
// its time as hh:mm:ss.
const QDateTime kWhen(QDate(2024, 3, 5), QTime(9, 7, 3));

TEST(VkErrLog, LineFormat) {
    // A routine that is present, even an empty one, is written after "- ", while std::nullopt
    // writes nothing. A routine's leading spaces stay and its trailing ones go, as "  Cfg  "
    // becomes "-   Cfg". A blank description leaves only the error number before "Respondió", and
    // answer 1 ends the line with an empty word.
    const struct {
        std::optional<QString> routine;
        QString message;
        int answer;
        QString line;
    } cases[] = {
        {"ListView1_KeyDown", VkErrLog::TextoMensaje(91, "Object variable not set"), 5,
         "03-05-2024 09:07:03 Rutina: - ListView1_KeyDown Mensaje Ha ocurrido el Siguiente Error (91) Object "
         "variable not set Respondió : Ignorar"},
        {std::nullopt, VkErrLog::TextoMensaje(5, "x"), 4,
         "03-05-2024 09:07:03 Rutina:  Mensaje Ha ocurrido el Siguiente Error (5) x Respondió : Reintentar"},
        {"  Cfg  ", VkErrLog::TextoMensaje(5, "   "), 3,
         "03-05-2024 09:07:03 Rutina: -   Cfg Mensaje Ha ocurrido el Siguiente Error (5) Respondió : Abortar"},
        {"", VkErrLog::TextoMensaje(-2147217900, "Incorrect syntax"), 1,
         "03-05-2024 09:07:03 Rutina: - Mensaje Ha ocurrido el Siguiente Error (-2147217900) Incorrect syntax "
         "Respondió : "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VkErrLog::Linea(kWhen, c.routine, c.message, c.answer).toStdString(), c.line.toStdString());
}

TEST(VkErrLog, MessageTitleAndAnswerWords) {
    // TextoMensaje trims the description, yet an empty one still leaves the space after the
    // parenthesised number.
    EXPECT_EQ(VkErrLog::TextoMensaje(91, "  desc  "), "Ha ocurrido el Siguiente Error (91) desc");
    EXPECT_EQ(VkErrLog::TextoMensaje(13, ""), "Ha ocurrido el Siguiente Error (13) ");
    // The " - " and the routine appear only when a routine is given; each title ends with the
    // answer number followed by a space.
    EXPECT_EQ(VkErrLog::Titulo("MvPagos", QStringLiteral("ListView1_KeyDown"), 2),
              "MvPagos - ListView1_KeyDown Aviso al operador!!! - 2 ");
    EXPECT_EQ(VkErrLog::Titulo("ADODB.Connection", std::nullopt, 5), "ADODB.Connection Aviso al operador!!! - 5 ");
    const struct {
        int answer;
        QString word;
    } words[] = {{4, "Reintentar"}, {5, "Ignorar"}, {3, "Abortar"}, {2, "Cancelar"},
                 {6, QStringLiteral("Sí")}, {7, "No"}, {1, ""}, {0, ""}, {99, ""}};
    for (const auto& w : words) EXPECT_EQ(VkErrLog::PalabraRespuesta(w.answer), w.word) << w.answer;
}

// A file that cannot be opened reads as an empty array, so a missing log compares as empty
// content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(VkErrLog, TheFileIsAppendedInWindows1252WithCrLfAndCreatedForItsOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("VKERR.LOG");
    // With the mask at 0 the created file keeps exactly the mode Archivo asks for, so the 0600
    // check below shows what the code itself requests.
    const mode_t old = umask(0);
    {
        VkErrLog::Archivo log(path);
        ASSERT_TRUE(log.Abierto());
        EXPECT_TRUE(log.Escribir(QStringLiteral("uno Respondió : Sí")));
    }
    umask(old);
    // A second Archivo appends to the same file. In the expected bytes, ó and í are single bytes
    // and each write ends in CR LF.
    VkErrLog::Archivo(path).Escribir("dos");
    EXPECT_EQ(readAll(path), QByteArray("uno Respondi\xF3 : S\xED\r\ndos\r\n"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits are compared, so the file-type bits do not matter.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A log name that is a symbolic link, or a second name of a file this process
// holds open (a database), is never written through; a second name of another
// file gets a copy of its own first, so the other name keeps its bytes.
TEST(VkErrLog, NeverWritesThroughALinkOrASecondNameNorOpensWhatIsNotAFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath("carga.db");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("keep");
    t.flush();
    const QString log = dir.filePath("VKERR.LOG");
    const QByteArray to = QFile::encodeName(target), at = QFile::encodeName(log);

    // First case: VKERR.LOG is a symbolic link to carga.db, and the write is expected to fail.
    ASSERT_EQ(::symlink(to.constData(), at.constData()), 0);
    EXPECT_FALSE(VkErrLog::Archivo(log).Escribir("x"));
    QFile::remove(log);
    // Second case: a hard link. While t still holds carga.db open, the write fails and the target
    // keeps its four bytes.
    ASSERT_EQ(::link(to.constData(), at.constData()), 0);
    EXPECT_FALSE(VkErrLog::Archivo(log).Escribir("x")) << "the file is held open by this process";
    EXPECT_EQ(readAll(target), "keep");

    // Once the file is closed, the write succeeds on a separate copy. The log reads "keepx\r\n",
    // the target still reads "keep", and a link count of 1 shows the log no longer shares the
    // target's inode.
    t.close();
    EXPECT_TRUE(VkErrLog::Archivo(log).Escribir("x"));
    EXPECT_EQ(readAll(target), "keep");
    EXPECT_EQ(readAll(log), "keepx\r\n");
    struct stat st {};
    ASSERT_EQ(stat(at.constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);

    const QString fifo = dir.filePath("fifo");
    // Nothing reads from this FIFO, so an open for writing would wait for a reader. The check
    // expects Abierto false without the test hanging.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(VkErrLog::Archivo(fifo).Abierto());  // returns at once, opens nothing
    // A missing folder is not created, so the log stays closed.
    EXPECT_FALSE(VkErrLog::Archivo(dir.filePath("missing/VKERR.LOG")).Abierto());
}

}  // namespace
