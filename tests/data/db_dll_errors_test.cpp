/*
 * Drives DB_Dll::TratamientoErrores with a ScriptedOperator that answers its boxes and checks the
 * box's title, prompt and buttons, the returned answer, and the VKERR.LOG line under an AppHome.
 * Each report writes one CRLF-terminated line in the Windows code page, naming the routine, the
 * message and the answer's word. An error number of 0 does nothing, the log path can be changed, a
 * log that cannot be written still returns the answer, and passwords in messages are masked.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "data/db_dll.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"
#include "platform/vb/testing/scripted_operator.h"
#include "data/testing/reset.h"

namespace {

class ErrorReporter : public ::testing::Test {
protected:
    void TearDown() override { data::testing::resetDataGlobals(); }

    // ReadLog returns an empty string when the file cannot be opened and decodes the bytes from
    // CP1252, matching how the log is written.
    QString ReadLog(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return vb::FromCp1252(f.readAll());
    }

    testsupport::AppHome home;
    vb::testing::ScriptedOperator op;
};

// Each case queues one answer and expects it back. vbOK has no word, so its line ends in
// "Respondió : " followed by nothing. The description's surrounding spaces are dropped from both
// the prompt and the log line.
TEST_F(ErrorReporter, ShowsTheErrorLogsTheAnswerAndReturnsIt) {
    const struct {
        int answer;
        const char* word;
    } cases[] = {{vb::vbRetry, "Reintentar"},
                 {vb::vbIgnore, "Ignorar"},
                 {vb::vbAbort, "Abortar"},
                 {vb::vbCancel, "Cancelar"},
                 {vb::vbYes, "Sí"},
                 {vb::vbNo, "No"},
                 {vb::vbOK, ""}};
    DB_Dll db;
    int lines = 0;
    for (const auto& c : cases) {
        op.answers({c.answer});
        const int answer =
            db.TratamientoErrores(vb::VbError(3219, QStringLiteral(" Operation is not allowed in this context. "),
                                              QStringLiteral("ADODB.Recordset")),
                                  {}, QStringLiteral("CierraRecordset"));
        EXPECT_EQ(answer, c.answer);
        const vb::ShownBox box = op.shown().last();
        EXPECT_EQ(box.title, "ADODB.Recordset - CierraRecordset Aviso al operador!!! - 5 ");
        EXPECT_EQ(box.prompt, "Ha ocurrido el Siguiente Error (3219) Operation is not allowed in this context.");
        EXPECT_EQ(box.buttons, vb::vbAbortRetryIgnore + vb::vbCritical);

        const QStringList log = ReadLog(home.file("VKERR.LOG")).split(QStringLiteral("\r\n"));
        // Splitting on CRLF yields one more part than there are lines, an empty part after the
        // last line ending. After three reports, for example, there are four parts.
        ASSERT_EQ(log.size(), ++lines + 1) << "one line per report, each ended by CR LF";
        static const QRegularExpression line(QStringLiteral(
            "^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d Rutina: - CierraRecordset Mensaje Ha ocurrido el "
            "Siguiente Error \\(3219\\) Operation is not allowed in this context\\. Respondió : (.*)$"));
        const auto m = line.match(log.at(lines - 1));
        ASSERT_TRUE(m.hasMatch()) << log.at(lines - 1).toStdString();
        EXPECT_EQ(m.captured(1), QString::fromUtf8(c.word));
    }
}

// With no source and no routine, the log has two spaces after "Rutina:" and the title begins with
// a space. ñ, á, ó and í are checked as single CP1252 bytes.
TEST_F(ErrorReporter, LogIsWrittenInTheWindowsCodePage) {
    op.answers({vb::vbYes});
    DB_Dll db;
    db.TratamientoErrores(vb::VbError(5, QStringLiteral("Año inválido")));
    QFile f(home.file("VKERR.LOG"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(
        "Rutina:  Mensaje Ha ocurrido el Siguiente Error (5) A\xF1o inv\xE1lido Respondi\xF3 : S\xED\r\n"))
        << bytes.toStdString();
    EXPECT_EQ(op.shown().last().title, " Aviso al operador!!! - 5 ");
}

// Error 0 returns 0 before any box or file is created, so VKERR.LOG does not exist afterwards.
TEST_F(ErrorReporter, ErrorZeroShowsNothingAndWritesNothing) {
    DB_Dll db;
    EXPECT_EQ(db.TratamientoErrores(vb::VbError(0, QStringLiteral("nada"))), 0);
    EXPECT_TRUE(op.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(home.file("VKERR.LOG")));
}

// setArchivoErrores sends the lines to otro.log, and VKERR.LOG is not created. Later, gLogErr is
// pointed into a missing folder, so the line is lost but vbRetry is still returned.
TEST_F(ErrorReporter, LogFileCanBeNamed) {
    op.answers({vb::vbIgnore, vb::vbRetry});
    DB_Dll db;
    db.setArchivoErrores(home.file("otro.log"));
    EXPECT_EQ(db.ArchivoErrores().toString(), home.file("otro.log"));
    EXPECT_EQ(db.TratamientoErrores(vb::VbError(-2147217900, QStringLiteral("Sintaxis"))), vb::vbIgnore);
    EXPECT_TRUE(
        ReadLog(home.file("otro.log")).contains(QStringLiteral("Error (-2147217900) Sintaxis Respondió : Ignorar")));
    EXPECT_FALSE(QFile::exists(home.file("VKERR.LOG")));

    // a log that cannot be written loses the line, not the answer
    db.gLogErr = home.file("no-existe/VKERR.LOG");
    EXPECT_EQ(db.TratamientoErrores(vb::VbError(91, QStringLiteral("x"))), vb::vbRetry);
}

// The password in "Pwd=Secreto99;" appears as "Pwd=****;" in the prompt, and it is absent from the
// log as well.
TEST_F(ErrorReporter, PasswordsNeverReachTheBoxOrTheLog) {
    op.answers({vb::vbAbort});
    DB_Dll db;
    db.TratamientoErrores(vb::VbError(-2147467259, QStringLiteral("No se pudo abrir Server=s;UId=sa;Pwd=Secreto99;")),
                          {}, QStringLiteral("AbrirRecordset"));
    EXPECT_FALSE(op.shown().last().prompt.contains(QLatin1String("Secreto99")));
    EXPECT_TRUE(op.shown().last().prompt.contains(QLatin1String("UId=sa;Pwd=****;")));
    EXPECT_FALSE(ReadLog(home.file("VKERR.LOG")).contains(QLatin1String("Secreto99")));
}

}  // namespace
