/*
 * Builds and runs a lookup narrowed by the operator's text, with the statement's shape chosen by
 * the kind of table. SubConsultaLike reads the image setting, the row limit, and the table's
 * filter from the definition file. When no definition is found, it adds a cattle definition and
 * retries once. The kind then sends control to PedidoArticulos or PedidoOtros, which set
 * gConsulta().CampoDevuelto and return a Pedido holding the statement. ConsultaSearch runs it, and
 * the chosen value is read back from ValorDevuelto. Each step that can fail runs through Paso, so
 * one error reporter decides whether the procedure goes on.
 */
#include "lookup/subconsulta_like.h"

#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "lookup/definiciones.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/texto_consulta.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"

#include <QFileInfo>
#include <optional>

namespace ModGlobal {

// Set at each pass of the preparation loop, then written into the SELECT top clause by both
// statement builders.
int gTopConsArt = 0;

namespace {

using lookup::Contiene;
using lookup::EstaEnBlanco;
using lookup::Iguales;
using lookup::Recortar;

// The kind of lookup, chosen from the definition name by TipoDe. Any name not recognised is
// Generico, whose returned column becomes the definition's key column.
enum class Tipo {
    Clientes,
    Proveedores,
    Articulos,
    Contactos,
    Cuentas,
    Calles,
    Localidades,
    Destinatarios,
    Email,
    Tropa,
    Generico,
};

// Two names map to Clientes. A call on STK_MA_ARTICULOS arrives here already renamed to
// V_MA_ARTICULOS.
Tipo TipoDe(const QString& nombre) {
    if (Iguales(nombre, "VT_CLIENTES") || Iguales(nombre, "VT_CLIENTESvs")) return Tipo::Clientes;
    if (Iguales(nombre, "VT_PROVEEDORES")) return Tipo::Proveedores;
    if (Iguales(nombre, "V_MA_ARTICULOS")) return Tipo::Articulos;
    if (Iguales(nombre, "MA_CONTACTOS")) return Tipo::Contactos;
    if (Iguales(nombre, "MA_CUENTAS")) return Tipo::Cuentas;
    if (Iguales(nombre, "VT_MAPINFO_CALLES")) return Tipo::Calles;
    if (Iguales(nombre, "MAPINFO_LOCALIDADES")) return Tipo::Localidades;
    if (Iguales(nombre, "MA_DESTINATARIOS")) return Tipo::Destinatarios;
    if (Iguales(nombre, "V_MA_EMAIL")) return Tipo::Email;
    if (Iguales(nombre, "V_MV_TROPA")) return Tipo::Tropa;
    return Tipo::Generico;
}

// The kind named by the warning when the definition gives no columns; empty for
// the kinds that have columns of their own to fall back on.
QString ClaseSinColumnas(Tipo tipo) {
    switch (tipo) {
    case Tipo::Clientes: return QStringLiteral("Clientes");
    case Tipo::Contactos: return QStringLiteral("Contactos");
    case Tipo::Tropa: return QStringLiteral("Tropas");
    case Tipo::Proveedores:
    case Tipo::Cuentas:
    // Accounts and any other kind share the suppliers' wording.
    case Tipo::Generico: return QStringLiteral("Proveedores");
    default: return {};
    }
}

QString LeerCfg(const QString& clave) {
    QString aux;
    // Cfg's second argument is filled by Cfg and not used here.
    return Cfg(clave, aux);
}

// The value is trimmed and matched against "SI"; an empty or any other value gives false.
bool CfgEsSi(const QString& clave) { return Iguales(Recortar(LeerCfg(clave)), "SI"); }

// Runs one step under the error reporter; false when the operator leaves.
bool Paso(const vb::Step& paso) {
    // A single step is given to RunSteps. The reply from MensajeError decides whether it counts as
    // completed.
    return vb::RunSteps({paso}, [](const vb::VbError& e) {
               return MensajeError(e, QVariant(), QStringLiteral("SubConsultaLike"));
           }).completed();
}

// A LIKE pattern as a quoted SQL literal: the typed text can never end the string.
QString Patron(const QString& patron) { return QStringLiteral(" LIKE ") + DB_Dll::SQLValue(patron, "'"); }

// What goes to the driver.
struct Pedido {
    // The complete SQL text handed to ConsultaSearch.
    QString sentencia;
    bool conColeccion = false;  // the driver's own CmpsDevueltos
    // False only for the customers' fallback without columns. The caller then returns after the
    // search without touching Resultado.
    bool fijaResultado = true;
};

// The statement of an article lookup on `t`; nothing when the lookup is refused
// or the operator leaves after an error.
std::optional<Pedido> PedidoArticulos(const QString& t, QString F, QString& Clave, bool SoloActivos, bool conImagen) {
    // With the global requirement on, an empty key refuses the lookup before anything is queried.
    if (gExigeClaveConsultaArticulos && EstaEnBlanco(Clave)) {
        vb::MsgBox(QStringLiteral("Atención, por la gran cantidad de Artículos existentes al consultar se debe ingresar "
                                  "al menos parte de la clave..."),
                   vb::vbQuestion + vb::vbOKOnly, QStringLiteral("Aviso al Operador"));
        return std::nullopt;
    }
    gConsulta().CampoDevuelto = QStringLiteral("IDARTICULO");
    // When the filter mentions idlista, the price view is joined on IdArticulo and the price
    // columns are rewritten below to read from it.
    const QString J = Contiene(F, "idlista") ? QStringLiteral(" LEFT OUTER JOIN V_MA_Precios ON ") + t +
                                                   QStringLiteral(".IdArticulo = V_MA_Precios.IdArticulo ")
                                             : QString();
    const bool conTexto = !Clave.isEmpty();
    // With a text and SoloActivos, the filter so far, from both the caller and the definition, is
    // replaced by this one condition.
    if (conTexto && SoloActivos) F = QStringLiteral("SUSPENDIDO = 0");
    QString C;
    QString K;
    // ObtieneCamposConsulta fills C with the column list and K with the key column searched by the
    // text.
    if (!Paso([&] { ObtieneCamposConsulta(t, C, K); })) return std::nullopt;
    if (conImagen) {
        // The image column is qualified with the table name when the column list is qualified that
        // way.
        C += Contiene(C, "STK_MA_ARTICULOS") ? QStringLiteral(",STK_MA_ARTICULOS.RutaImagen ")
                                             : QStringLiteral(",RutaImagen ");
    }
    if (Contiene(F, "idlista")) {
        const QString precio = QStringLiteral("V_MA_PRECIOS.PRECIO");
        C = Recortar(lookup::Reemplazar(C, QStringLiteral("STK_MA_ARTICULOS.PRECIO"), precio));
        C = Recortar(lookup::Reemplazar(C, QStringLiteral("V_MA_ARTICULOS.PRECIO"), precio));
    }
    const QString top = QStringLiteral("SELECT top %1 ").arg(gTopConsArt) + C;
    const bool sinFiltro = EstaEnBlanco(F);
    // Without a text there is no LIKE, and WHERE appears only when there is a filter.
    if (!conTexto) {
        return Pedido{top + QStringLiteral(" FROM ") + t + QStringLiteral("  with(nolock) ") + J +
                          (sinFiltro ? QString() : QStringLiteral(" where ")) + F,
                      true};
    }
    if (SoloActivos) K = QStringLiteral("IdArticulo");
    const QString A = sinFiltro ? QString() : QStringLiteral(" AND ");
    bool contiene = false;
    if (!Paso([&] { contiene = CfgEsSi(QStringLiteral("UsaConsultaLIKE")); })) return std::nullopt;
    if (contiene) {
        // Blanks become wildcards, so the words must appear in order with anything between them:
        // "tor 10" gives the pattern %tor%10%. Clave is the caller's own string and keeps the
        // change.
        if (!SoloActivos) Clave.replace(QLatin1Char(' '), QLatin1Char('%'));
        return Pedido{top + QStringLiteral(" FROM ") + t + QStringLiteral(" with(nolock)  ") + J +
                          QStringLiteral(" WHERE ") + K + Patron(QLatin1Char('%') + Recortar(Clave) + QLatin1Char('%')) +
                          QLatin1Char(' ') + A + F,
                      true};
    }
    // Without UsaConsultaLIKE the key must begin with the text: "abc" gives the pattern abc%.
    return Pedido{top + QStringLiteral(" FROM ") + t + QStringLiteral("  with(nolock) ") + J + QStringLiteral(" WHERE ") +
                      K + Patron(Recortar(Clave) + QLatin1Char('%')) + QLatin1Char(' ') + A + F,
                  true};
}

// The statement of any other kind; nothing when a warning ends the procedure or
// the operator leaves after an error.
std::optional<Pedido> PedidoOtros(Tipo tipo, const QString& t, QString F, const QString& Clave) {
    Lib_ClsCons3& consulta = gConsulta();
    QString tablaColumnas = t;
    // Sets the returned column, any default condition, and which definition supplies the columns.
    // Customers always get Dada_De_Baja = 0 added; suppliers get it only when there is no other
    // filter.
    switch (tipo) {
    case Tipo::Clientes:
        consulta.CampoDevuelto = QStringLiteral("CODIGO");
        F = EstaEnBlanco(F) ? QStringLiteral("Dada_De_Baja = 0") : F + QStringLiteral(" and Dada_De_Baja = 0");
        tablaColumnas = QStringLiteral("VT_CLIENTES");
        break;
    case Tipo::Proveedores:
        consulta.CampoDevuelto = QStringLiteral("CODIGO");
        if (EstaEnBlanco(F)) F = QStringLiteral("Dada_De_Baja = 0");
        tablaColumnas = QStringLiteral("VT_PROVEEDORES");
        break;
    case Tipo::Contactos:
        consulta.CampoDevuelto = QStringLiteral("idContacto");
        tablaColumnas = QStringLiteral("MA_CONTACTOS");
        break;
    case Tipo::Cuentas: consulta.CampoDevuelto = QStringLiteral("CODIGO"); break;
    case Tipo::Calles: consulta.CampoDevuelto = QStringLiteral("STREET"); break;
    case Tipo::Localidades: consulta.CampoDevuelto = QStringLiteral("LOCALIDAD"); break;
    case Tipo::Destinatarios: consulta.CampoDevuelto = QStringLiteral("ID"); break;
    case Tipo::Email:
        consulta.CampoDevuelto = QStringLiteral("EVENTO");
        tablaColumnas = QStringLiteral("V_MA_EMAIL");
        break;
    case Tipo::Tropa:
        consulta.CampoDevuelto = QStringLiteral("DTE");
        tablaColumnas = QStringLiteral("V_MV_TROPA");
        break;
    case Tipo::Articulos:
    case Tipo::Generico: break;
    }

    QString C;
    QString K;
    // Recipients skip the definition, because their statement names its own columns.
    if (tipo != Tipo::Destinatarios && !Paso([&] { ObtieneCamposConsulta(tablaColumnas, C, K); }))
        return std::nullopt;
    const bool sinColumnas = C.isEmpty() || C == QLatin1String("*");
    switch (tipo) {
    case Tipo::Calles:
        if (K.isEmpty()) K = QStringLiteral(" STREET ");
        if (sinColumnas) C = QStringLiteral(" STREET ");
        break;
    case Tipo::Localidades:
        if (K.isEmpty()) K = QStringLiteral(" LOCALIDAD ");
        if (sinColumnas) C = QStringLiteral(" LOCALIDAD,PARTIDO,Cod_postal");
        break;
    case Tipo::Email:
        if (C == QLatin1String("*")) C = QStringLiteral("Evento");
        if (K.isEmpty()) K = QStringLiteral("Evento");
        break;
    // Consignments always search DTe, whatever the definition's key.
    case Tipo::Tropa: K = QStringLiteral("DTe"); break;
    // The returned column is the definition's key column, which may be empty.
    case Tipo::Generico: consulta.CampoDevuelto = K; break;
    default: break;
    }

    const QString top = QStringLiteral("SELECT top %1 ").arg(gTopConsArt) + C;
    const QString clase = ClaseSinColumnas(tipo);
    // Kinds with a class name warn when the column list is "*". Only customers continue, with an
    // unfiltered statement whose choice is not written back.
    if (!clase.isEmpty() && C == QLatin1String("*")) {
        vb::MsgBox(QStringLiteral("No hay seleccionados campos personalizados para la consulta de ") + clase,
                   vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador"));
        if (tipo != Tipo::Clientes) return std::nullopt;
        return Pedido{top + QStringLiteral(" FROM VT_CLIENTES  with(nolock) "), false, false};
    }

    const bool conTexto = !Clave.isEmpty();
    const bool sinFiltro = EstaEnBlanco(F);
    const QString A = sinFiltro ? QString() : QStringLiteral(" AND ");
    const QString W = sinFiltro ? QString() : QStringLiteral(" WHERE ");
    // For example "pe" becomes the pattern %pe%.
    const QString like = Patron(QLatin1Char('%') + Recortar(Clave) + QLatin1Char('%'));
    // Table part of the statement with and without the text condition.
    auto sentencia = [&](const QString& conCondicion, const QString& sinCondicion) {
        // With the text "pe" and the filter Dada_De_Baja = 0, suppliers get SELECT top N C FROM
        // VT_PROVEEDORES with(nolock) WHERE K LIKE the quoted %pe% AND Dada_De_Baja = 0.
        return conTexto ? top + conCondicion + K + like + A + F : top + sinCondicion + W + F;
    };
    switch (tipo) {
    case Tipo::Clientes:
        if (!conTexto) return Pedido{top + QStringLiteral(" FROM ") + t + QStringLiteral(" with(nolock)  ") + W + F};
        // A customer matches when either its key column or NUMERO_DOCUMENTO contains the text.
        return Pedido{top + QStringLiteral(" FROM ") + t + QStringLiteral(" with(nolock)  WHERE (") + K + like +
                      QStringLiteral(" OR NUMERO_DOCUMENTO") + like + QStringLiteral(") ") + A + F};
    case Tipo::Proveedores:
        return Pedido{sentencia(QStringLiteral(" FROM VT_PROVEEDORES  with(nolock) WHERE "),
                                QStringLiteral(" FROM VT_PROVEEDORES  with(nolock) "))};
    case Tipo::Contactos:
        return Pedido{sentencia(QStringLiteral(" FROM MA_CONTACTOS  with(nolock) WHERE "),
                                QStringLiteral(" FROM MA_CONTACTOS  with(nolock) "))};
    case Tipo::Cuentas:
    case Tipo::Calles:
    case Tipo::Localidades:
        return Pedido{sentencia(QStringLiteral(" FROM ") + t + QStringLiteral("  with(nolock)   WHERE "),
                                QStringLiteral(" FROM ") + t + QStringLiteral("  with(nolock) "))};
    case Tipo::Destinatarios: {
        const QString cabeza =
            QStringLiteral("SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios ");
        // Recipient statements use the driver's own CmpsDevueltos, as article statements do.
        if (!conTexto) return Pedido{cabeza + W + F, true};
        return Pedido{cabeza + QStringLiteral("WHERE Nombre") + like + QStringLiteral("  ") + A + F, true};
    }
    case Tipo::Email:
        return Pedido{sentencia(QStringLiteral(" FROM V_MA_EMAIL  with(nolock) WHERE "),
                                QStringLiteral(" FROM V_MA_EMAIL  with(nolock) "))};
    case Tipo::Tropa:
        return Pedido{sentencia(QStringLiteral(" FROM ") + t + QStringLiteral("  with(nolock) WHERE "),
                                QStringLiteral(" FROM ") + t + QStringLiteral("  with(nolock) "))};
    case Tipo::Articulos:
    case Tipo::Generico: break;
    }
    // Generico reaches here. Articulos is sent to PedidoArticulos by the caller and does not
    // arrive.
    return Pedido{sentencia(QStringLiteral(" FROM ") + t + QStringLiteral(" with(nolock)    WHERE "),
                            QStringLiteral(" FROM ") + t + QStringLiteral(" with(nolock)  "))};
}

}  // namespace

void SubConsultaLike(const QString& Tabla, QString& Clave, QString& Resultado, bool SoloActivos,
                     const QString& Condicion, QString& Sucursal, QString& Auxiliar, QString& Cliente) {
    Lib_ClsCons3& consulta = gConsulta();
    bool conImagen = false;
    // The image setting is read first; an error the operator leaves on ends the procedure.
    if (!Paso([&] { conImagen = CfgEsSi(QStringLiteral("ConsultaArticuloConImagen")); })) return;

    QString nombre = Tabla;  // chooses the kind and the definition
    QString t;               // the table of the statements
    QString F;
    bool repetido = false;
    // At most two passes: the second runs only after a missing definition has been added.
    for (;;) {
        if (!Paso([&] { gTopConsArt = Lib_ClsCons3::LimiteFilas(LeerCfg(QStringLiteral("TopConsArt"))); })) return;
        // F and t are reset at each pass, so the definition filter is not added twice.
        F = Condicion;
        t = nombre;
        // t keeps the name given, so the statement reads STK_MA_ARTICULOS, while the kind and the
        // definition come from V_MA_ARTICULOS.
        if (Iguales(nombre, "STK_MA_ARTICULOS")) nombre = QStringLiteral("V_MA_ARTICULOS");
        // The placeholder titles of customers and suppliers count as no text typed.
        if (Iguales(Clave, gTituloClientes) || Iguales(Clave, gTituloProveedores)) Clave.clear();
        bool sinDefinicion = false;
        const bool leido = Paso([&] {
            const QString ruta = consulta.gRutaMascaraConsultas;
            // When the definition file is absent, no filter is added and no retry follows.
            if (!QFileInfo::exists(ResolverRuta(ruta))) return;
            const auto registro = BuscarDefinicion(ruta, nombre);
            if (!registro) {
                sinDefinicion = true;
                return;
            }
            const QString filtro = lookup::EntreParentesis(ClaveTabla(registro->Filtro));
            // The definition's filter is joined to the caller's condition with and; either one
            // alone is used as it is.
            if (F.isEmpty()) F = filtro;
            else if (!filtro.isEmpty()) F += QStringLiteral(" and ") + filtro;
        });
        if (!leido) return;
        // A missing definition may be one of the cattle-consignment views: it is
        // added to the file and the preparation runs once more.
        if (!sinDefinicion || repetido) break;
        if (!Paso([&] { AgregarConsultaTropa(nombre); })) return;
        // If the definition is still missing on the second pass, the loop ends and the kind's
        // defaults apply.
        repetido = true;
    }

    const Tipo tipo = TipoDe(nombre);
    const std::optional<Pedido> pedido = tipo == Tipo::Articulos
                                             ? PedidoArticulos(t, F, Clave, SoloActivos, conImagen)
                                             : PedidoOtros(tipo, t, F, Clave);
    if (!pedido) return;

    // An empty collection, passed when the Pedido does not ask for CmpsDevueltos.
    ColeccionRef ninguna;
    if (!Paso([&] {
            QString campoBusqueda;
            QString where;
            // campoBusqueda and where are outputs of the driver that are not used here.
            consulta.ConsultaSearch(pedido->sentencia, pedido->conColeccion ? consulta.CmpsDevueltos : ninguna, {},
                                    campoBusqueda, where, {}, false, {});
        }))
        return;
    if (!pedido->fijaResultado) return;

    const QString elegido = consulta.ValorDevuelto.toString();
    Resultado = Recortar(elegido);
    // Id is Cliente, Codigo and Sucursal joined together in the recipients' statement, so the
    // parts are cut back out by position. A shorter identifier leaves the later parts empty.
    if (tipo == Tipo::Destinatarios && !Resultado.isEmpty()) {
        // Cliente (4), Codigo (16) and Sucursal (6), by position in the identifier.
        Cliente = Recortar(elegido.mid(0, 4));
        Resultado = Recortar(elegido.mid(4, 16));
        Sucursal = Recortar(elegido.mid(20, 6));
        Auxiliar.clear();
    }
}

}  // namespace ModGlobal
