// Option lists of the lookup driver: texts offered in the list window without
// any statement, with or without check boxes, or the lines of a text file.
#include "app/archivos_datos.h"
#include "lookup/calculo_ancho.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwipsPorCaracter = 120;

int Pixeles(double twips) { return static_cast<int>(std::lround(twips / lookup::kTwipsPorPixel)); }

// The list window ready for an option list: the title as caption and as the
// header of its one column, no "Nueva Busqueda", no statement.
void PrepararLista(Lib_FrmCons3& frm, const QString& Titulo, bool casillas) {
    vb::RunStepsIgnoringErrors({
        [&] { frm.Form_Load(); },
        [&] { frm.setWindowTitle(Titulo); },
        [&] {
            if (auto* nueva = frm.findChild<QPushButton*>(QStringLiteral("CmdNueva"))) nueva->hide();
        },
        [&] {
            frm.OrdenarPorLwv = true;
            frm.SQL.clear();
            frm.gConnString.clear();
            frm.CampoDevuelto = Titulo;
            frm.CheckBoxes = casillas;
            frm.setCasillas(casillas);
        },
        [&] {
            frm.LimpiarColumnas();
            frm.AgregarColumna(Titulo, 0);
        },
    });
}

// Sizes the window to `largo` characters (never wider than the screen), gives the
// column and the first search box the list's width and shows the window.
void MostrarOpciones(Lib_FrmCons3& frm, qsizetype largo) {
    vb::RunStepsIgnoringErrors({
        [&] {
            const QScreen* pantalla = frm.screen();
            const double anchoPantalla = pantalla ? pantalla->geometry().width() * lookup::kTwipsPorPixel : 0;
            const double ancho = largo * kTwipsPorCaracter;
            frm.resize(Pixeles(ancho < anchoPantalla ? ancho : anchoPantalla), frm.height());
        },
        [&] {
            // The list spans the window; its one column stretches over it.
            frm.findChild<QTreeView*>(QStringLiteral("ListView1"))->header()->setStretchLastSection(true);
            auto* busqueda = frm.findChild<QComboBox*>(QStringLiteral("CmbSearch0"));
            busqueda->resize(frm.width(), busqueda->height());
        },
        [&] { vb::ShowModal(frm); },
    });
}

// The lines of a text file in the platform's code page; a line end at the very
// end of the file starts no further line.
QStringList LineasDeArchivo(const QString& ruta) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression finDeLinea(QStringLiteral("\r\n|\r|\n"));
    QStringList lineas = vb::FromCp1252(archivo.readAll()).split(finDeLinea);
    if (lineas.last().isEmpty()) lineas.removeLast();
    return lineas;
}

qsizetype LargoMayor(const QString& Titulo, const QStringList& textos) {
    qsizetype largo = Titulo.size();
    for (const QString& texto : textos) largo = std::max(largo, texto.size());
    return largo;
}

}  // namespace

QString Lib_ClsCons3::CheckOpciones(const QString& Titulo, const ColeccionRef&, const QStringList& Opc) {
    Lib_FrmCons3 frm;
    PrepararLista(frm, Titulo, true);
    vb::RunStepsIgnoringErrors({[&] {
        for (const QString& opcion : Opc) frm.AgregarFila({opcion.mid(1)}, opcion.startsWith(QLatin1Char('1')));
    }});
    MostrarOpciones(frm, LargoMayor(Titulo, Opc));
    Valores = frm.Valores;
    vb::RunStepsIgnoringErrors({[&] { frm.Form_Unload(); }});
    return {};
}

QString Lib_ClsCons3::MenuOpciones(const QString& Titulo, const QStringList& Opc) {
    Lib_FrmCons3 frm;
    PrepararLista(frm, Titulo, false);
    vb::RunStepsIgnoringErrors({[&] {
        for (const QString& opcion : Opc) frm.AgregarFila({opcion}, false);
    }});
    MostrarOpciones(frm, LargoMayor(Titulo, Opc));
    const QString elegida = frm.ValorDevuelto.toString();
    vb::RunStepsIgnoringErrors({[&] { frm.Form_Unload(); }});
    return elegida;
}

QString Lib_ClsCons3::ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo, const QString&) {
    if (!ModGlobal::ExisteArchivo(QueArchivo)) {
        vb::MsgBox(QStringLiteral("No existe el archivo ") + QueArchivo + QStringLiteral(" que desea consultar consulta "));
        return {};
    }
    Lib_FrmCons3 frm;
    PrepararLista(frm, Titulo, false);
    QStringList lineas;
    vb::RunStepsIgnoringErrors({[&] {
        lineas = LineasDeArchivo(QueArchivo);
        for (const QString& linea : lineas) frm.AgregarFila({linea}, false);
    }});
    MostrarOpciones(frm, LargoMayor(Titulo, lineas));
    const QString elegida = frm.ValorDevuelto.toString();
    vb::RunStepsIgnoringErrors({[&] { frm.Form_Unload(); }});
    return elegida;
}
