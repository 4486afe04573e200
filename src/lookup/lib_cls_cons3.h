#pragma once
// Lib_ClsCons3: the lookup driver, single entry point of every lookup. A caller
// names a table or view, or gives a complete SELECT; the driver builds the
// statement a lookup window lists, shows the list window (Lib_FrmCons3) or the
// tree window modally and hands the operator's choice back in its variables.
//
// Use, through the program-wide object gConsulta():
//
//     Lib_ClsCons3& c = gConsulta();
//     c.CampoDevuelto = "Codigo";                 // the column whose value is wanted
//     ColeccionRef cmps;                          // or c.CmpsDevueltos after adding names
//     QString campoBusqueda, where;               // in and out
//     c.ConsultaSearch("VT_PROVEEDORES", cmps, {}, campoBusqueda, where, {}, false, {});
//     if (!c.ValorDevuelto.toString().isEmpty()) { ... c.Valores ... }
//
// After a lookup that showed a window: CampoDevuelto is empty, Checks is False,
// the collection passed as CmpsDevueltos has no items and the caller's variable
// that held it is null (gConsulta().CmpsDevueltos itself, passed directly, keeps
// the emptied collection). ValorDevuelto, Valores and Cantidades keep their
// values until the next lookup; Valores is null after a cancelled one.
#include "lookup/coleccion.h"
#include "lookup/definiciones.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Lib_ClsCons3 {
public:
    // Reads the configuration once (stock colours, "MostrarStockenConsultas",
    // "UsaConsultaLike"), each read with errors ignored.
    Lib_ClsCons3();

    // ---- Public variables -----------------------------------------------------
    QVariant StkNivel1;
    QVariant StkNivel2;
    QVariant StkNivel3;
    QVariant StkNivel4;
    QString MuestraStock;
    ColeccionRef CmpsDevueltos = NuevaColeccion();
    ColeccionRef Valores = NuevaColeccion();
    ColeccionRef Cantidades;
    bool Checks = false;
    QVariant ValorDevuelto;
    QString gConnString;
    QString gRutaMascaraConsultas;
    bool gUsarMascarasConsultas = false;
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // Runs one lookup; the results are in ValorDevuelto, Valores and Cantidades.
    //   SQL               a table or view name, or any text containing "SELECT"
    //   CmpsDevueltos     names of the columns whose values go to Valores; may be
    //                     null; emptied and set to null by a lookup that shows a window
    //   Clave             initial text of the first search box
    //   CampoBusqueda     search and order column (set on the definition-file and
    //                     field-list paths)
    //   Where             filter without WHERE; comes back wrapped in parentheses
    //   SentenciaOpcional statement to use when the name has no definition
    //   TreeView          true shows the tree window
    //   ValoresDefault    rows to tick beforehand; "@10" widens the columns
    void ConsultaSearch(const QString& SQL, ColeccionRef& CmpsDevueltos, const QString& Clave,
                        QString& CampoBusqueda, QString& Where, const QString& SentenciaOpcional, bool TreeView,
                        const QString& ValoresDefault);

    // Option lists in the list window, without a statement (lib_cls_cons3_opciones.cpp).
    QString CheckOpciones(const QString& Titulo, const ColeccionRef& CmpsDevueltos, const QStringList& Opc);
    QString MenuOpciones(const QString& Titulo, const QStringList& Opc);
    QString ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo, const QString& Separador);

    // ---- Statement building -----------------------------------------------------
    // The filter wrapped as " (" + Where + ") " unless it is one character or less
    // once trimmed, or already begins with "(".
    static QString EnvolverFiltro(const QString& Where);
    // The row limit from the text of "TopConsArt": its leading number, 1000 when
    // that is not a positive number.
    static int LimiteFilas(const QString& topConsArt);
    // Definition-file path: the statement of a definition, or nothing when the
    // definition needs a search column it cannot supply (the caller then shows
    // "Debe configurar la consulta para esta tabla"). `Where` is already wrapped.
    static std::optional<QString> SentenciaDefinicion(const ModGlobal::RegistroConsulta& registro, int filas,
                                                      const QString& Where, QString& CampoBusqueda);
    // Field-list path: the column list of a table from its field names, in the
    // reverse of their order, without the bookkeeping columns; sets CampoBusqueda.
    static QString ColumnasDeCampos(const QString& tabla, const QStringList& campos, QString& CampoBusqueda);
    // The field-list statement from that column list ("" gives " * ").
    static QString SentenciaListaCampos(const QString& tabla, const QString& columnas, int filas,
                                        const QString& Where, const QString& CampoBusqueda);
    // Given-statement path; `Where` gets " WHERE " in front when it lacks the word.
    static QString SentenciaDada(const QString& SQL, QString& Where);

private:
    // The statement of a lookup, or nothing when the lookup stops before a window.
    std::optional<QString> ArmarSentencia(const QString& SQL, QString& CampoBusqueda, QString& Where,
                                          const QString& SentenciaOpcional);
    QString SentenciaSinDefinicion(const QString& SQL, int filas, QString& CampoBusqueda, const QString& Where,
                                   const QString& SentenciaOpcional);
    void MostrarLista(const QString& sentencia, ColeccionRef& CmpsDevueltosArg, const QString& Clave,
                      const QString& CampoBusqueda, const QString& ValoresDefault);
    void MostrarArbol(const QString& sentencia);

    bool gCfgUsaConsultaLike = false;
};

// The program-wide lookup driver, created on first use.
Lib_ClsCons3& gConsulta();

namespace ModGlobal {
// The lookups' part of start-up, once the connection is open: the driver takes
// the connection string, uses the definition file `rutaMascara` and gets it
// written with the default definitions when it is missing (a failure raises a
// VbError to start-up). Installed with ModGlobal::SetPreparacionConsultas.
void PrepararConsultas(const QString& rutaMascara);
}  // namespace ModGlobal
