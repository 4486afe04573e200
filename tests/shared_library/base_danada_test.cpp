// The operator's actions and the box about a damaged database: damage that an
// action ending by an exception met is told by the next one, and the action's
// state is left alone by the other threads.
#include "shared_library/base_danada.h"
#include "platform/vb/testing/scripted_operator.h"

#include "platform/ado/engine_notices.h"
#include "platform/vb/interaction.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

// The title the box about a damaged database must carry.
const QString kTitulo = QString::fromUtf8("Base de datos dañada");

// Records the file as damaged through the engine's notice of a failed file, with the message a
// malformed database image gives.
void DanarEn(const QString& archivo) {
    ado::detail::NoteFailedFile(archivo, QStringLiteral("database disk image is malformed"), ado::FileFailure::Damaged);
}

class BaseDanadaTest : public ::testing::Test {
protected:
    // Empezar runs both before and after each test, so no test starts from state another test left
    // behind.
    void SetUp() override { BaseDanada::Empezar(); }
    void TearDown() override { BaseDanada::Empezar(); }

    // Records every box shown. Tests read shown() for each box's title and prompt.
    vb::testing::ScriptedOperator operator_;
};

TEST_F(BaseDanadaTest, DamageMetInAnActionThatEndsByAnExceptionIsToldByTheNextActionOnce) {
    // The action is destroyed while the exception unwinds. The damage it met is held until a later
    // action, not shown then.
    EXPECT_THROW(
        {
            const BaseDanada::Accion accion;
            BaseDanada::NotarHecho(QStringLiteral("La orden de pago 12 quedó grabada."));
            DanarEn(QStringLiteral("conta.db"));
            throw std::runtime_error("the action's work failed");
        },
        std::runtime_error);
    EXPECT_TRUE(operator_.shown().isEmpty()) << "no box while the action unwinds";

    { const BaseDanada::Accion siguiente; }
    ASSERT_EQ(operator_.shown().size(), 1) << "the next action tells the damage";
    EXPECT_EQ(operator_.shown().first().title, kTitulo);
    EXPECT_TRUE(operator_.shown().first().prompt.startsWith(QStringLiteral("La orden de pago 12 quedó grabada.")))
        << operator_.shown().first().prompt.toStdString();
    EXPECT_TRUE(operator_.shown().first().prompt.contains(QStringLiteral("\"conta.db\"")));

    { const BaseDanada::Accion otra; }
    EXPECT_EQ(operator_.shown().size(), 1) << "told once";
    EXPECT_FALSE(BaseDanada::Hallada());
}

TEST_F(BaseDanadaTest, OffTheWindowsThreadActionsNotesAndTheBoxDoNothing) {
#ifndef QT_NO_DEBUG
    // A debug build stops at any use off the windows' thread, so this runs only in release builds.
    GTEST_SKIP() << "a debug build stops at a use off the windows' thread";
#endif
    const BaseDanada::Accion accion;
    BaseDanada::NotarHecho(QStringLiteral("La orden de pago 7 quedó grabada."));
    // On this thread the action, both notes, the damage and Avisar have no effect. Hallada stays
    // false there and on the main thread, and no box is shown.
    std::thread otro([] {
        const BaseDanada::Accion ajena;
        BaseDanada::NotarHecho(QStringLiteral("Otro hilo."));
        BaseDanada::NotarConsecuencia(QStringLiteral("Otra consecuencia."));
        DanarEn(QStringLiteral("informe.db"));
        BaseDanada::Avisar();
        EXPECT_FALSE(BaseDanada::Hallada());
    });
    otro.join();
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_FALSE(BaseDanada::Hallada());

    // The action of the windows' thread goes on as it was.
    DanarEn(QStringLiteral("conta.db"));
    // Once the main action meets damage, a yes/no question is answered No without being asked. The
    // only box shown is the damage box, which begins with the main action's fact and carries none
    // of the other thread's notes.
    EXPECT_EQ(vb::MsgBox(QStringLiteral("Otra pregunta"), vb::vbYesNo), vb::vbNo) << "refused after the damage";
    ASSERT_EQ(operator_.shown().size(), 1);
    const QString texto = operator_.shown().first().prompt;
    EXPECT_TRUE(texto.startsWith(QStringLiteral("La orden de pago 7 quedó grabada."))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Otra consecuencia."))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\"conta.db\""))) << texto.toStdString();
}

}  // namespace
