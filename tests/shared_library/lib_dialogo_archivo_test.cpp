/*
 * Tests the file dialog wrapper through a scripted operator that answers each modal dialog. An
 * accepted choice comes back as NombreArchivo, with the title and filters set on the wrapper
 * visible in the QFileDialog. A cancel leaves an empty name and Cancelado set, and raises
 * kErrCancelado only once ErrorAlCancelar is on.
 */
#include "shared_library/lib_dialogo_archivo.h"
#include "platform/vb/testing/scripted_operator.h"

#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(LibDialogoArchivo, TheChosenFileComesBackAndTheSettingsReachTheDialog) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("foto.jpg");
    // The file is created so the dialog has an existing file to select.
    QFile(picture).open(QIODevice::WriteOnly);
    vb::testing::ScriptedOperator op;
    QString title;
    QStringList filters;
    QString selectedFilter;
    // The handler records what the wrapper passed to the QFileDialog, then accepts it with the
    // picture selected.
    op.modal([&](QDialog& d) {
        auto& fd = dynamic_cast<QFileDialog&>(d);
        title = fd.windowTitle();
        filters = fd.nameFilters();
        selectedFilter = fd.selectedNameFilter();
        EXPECT_FALSE(fd.filter().testFlag(QDir::CaseSensitive));
        fd.selectFile(picture);
        d.accept();
        return d.result();
    });
    LibDialogoArchivo dlg;
    dlg.Filtro("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico|Todos|*.*");
    dlg.Titulo("Buscar Archivos");
    dlg.IndiceFiltro(2);
    dlg.ErrorAlCancelar(true);
    dlg.MostrarAbrir();
    EXPECT_EQ(dlg.NombreArchivo(), picture);
    EXPECT_FALSE(dlg.Cancelado());
    EXPECT_EQ(title, "Buscar Archivos");
    EXPECT_EQ(filters, (QStringList{"Archivos de Imagenes (*.Bmp *.Wmf *.Jpg *.Gif *.ico)", "Todos (*.*)"}));
    EXPECT_EQ(selectedFilter, "Todos (*.*)");
}

TEST(LibDialogoArchivo, CancellingLeavesNoFileAndRaisesOnlyWhenAsked) {
    vb::testing::ScriptedOperator op;  // rejects every modal dialog
    LibDialogoArchivo dlg;
    dlg.Filtro("Base de Datos de Microsoft Access |*.MDB");
    dlg.Titulo("Buscar Base de Datos");
    dlg.MostrarAbrir();
    EXPECT_TRUE(dlg.Cancelado());
    EXPECT_EQ(dlg.NombreArchivo(), "");
    dlg.ErrorAlCancelar(true);
    try {
        dlg.MostrarAbrir();
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, LibDialogoArchivo::kErrCancelado);
    }
    EXPECT_TRUE(dlg.Cancelado());
    // Each MostrarAbrir opens one dialog, including the call that raises.
    EXPECT_EQ(op.modalCount(), 2);
}

}  // namespace
