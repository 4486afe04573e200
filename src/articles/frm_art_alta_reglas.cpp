// The field rules of the article window and the display of a stored article.
#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "articles/frm_art_alta.h"
#include "articles/frm_art_alta_precios.h"
#include "articles/rt_img_thumbs.h"
#include "data/db_dll.h"
#include "lookup/consultas_negocio.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

#include <QLabel>
#include <QLineEdit>

namespace FrmArtAlta {

namespace {

// Title of the dialog that shows a field's refusal.
const QString kAviso = QStringLiteral("Aviso al operador...");

bool Es(const QString& campo, const char* nombre) { return campo.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0; }

// Reads a configuration key. The second argument's output is discarded.
QString Configuracion(const char* clave) {
    QString auxiliar;
    return ModGlobal::Cfg(QLatin1String(clave), auxiliar);
}

// A classification rule: its table, code column and the name of its description controls.
struct Clasificacion {
    // The field name, which also names the entry in lblDesc and TxtDesc that shows the
    // description.
    const char* campo;
    const char* tabla;
    const char* columna;
};

constexpr Clasificacion kClasificaciones[] = {
    {"IdUnidad", "v_ta_unidad", "idunidad"},
    {"idTipo", "v_ta_tipoarticulo", "idTipo"},
    {"idRubro", "v_ta_rubros", "idRubro"},
};

// The key column of a description label's field name.
QString ColumnaClave(const QString& campo) {
    // The name is compared without regard to case. For example, "ud_stock" gives "IDUNIDAD",
    // "CuentaContable" gives "CODIGO", and "IdRubro" comes back unchanged.
    for (const char* unidad : {"UD_CPRA", "UD_STOCK", "UD_TTE", "UMCB1", "UMCB2", "UMCB3", "UMCB4"})
        if (Es(campo, unidad)) return QStringLiteral("IDUNIDAD");
    for (const char* cuenta : {"CUENTAPROVEEDOR", "CUENTACONTABLE", "CUENTACONTABLEC", "politicaprecios"})
        if (Es(campo, cuenta)) return QStringLiteral("CODIGO");
    return campo;
}

}  // namespace

// Validates the field the operator is leaving. The requested name is mapped to a control index,
// and one rule is chosen by that control's data field, ignoring case. The rule queues steps, and
// RunSteps runs them at the end. A refusal sets gHayError and keeps its message for the dialog
// that follows.
void Formulario::CampoValida(const QString& campoPedido) {
    LeerControles();
    v_.gHayError = false;
    QString refusal;
    const int indice = v_.txtFields.IndiceControl(campoPedido);
    const QString campo = v_.txtFields.DataField(indice);
    QString texto = v_.txtFields.Texto(indice);
    const auto rechazar = [&](const QString& mensaje) {
        v_.gHayError = true;
        refusal = mensaje;
    };
    // The state of the steps lives here: the steps run after the rule has been chosen.
    std::vector<vb::Step> pasos;
    bool existe = false;
    bool fin = false;
    ado::Recordset rs;
    const Clasificacion* clase = nullptr;

    if (Es(campo, "Codigo")) {
        const QString codigo = texto.trimmed();
        if (!codigo.isEmpty()) {
            pasos.push_back([&, codigo] {
                // The barcode is formatted to 25 characters before it is looked up. A match leaves
                // the article row in gRsArticulo for AsignarDatos.
                existe = gDB().ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), libUtil().FormatearCodigo(codigo, 25),
                                             QStringLiteral("codigobarra"), &gRsArticulo, ado::adBSTR, {}, true);
            });
            pasos.push_back([&] {
                if (existe) {
                    AsignarDatos();
                    VerRelacion();
                } else {
                    bool error = false;
                    QString mensaje;
                    v_.txtFields.PonerTexto(QStringLiteral("Descripcion"), maestro_->ObtenerDescMaestra(texto, error, mensaje));
                }
            });
            pasos.push_back([&] {
                for (const char* nombre : {"IdRubro", "idTipo", "IdUnidad"})
                    v_.TxtDesc.PonerTexto(QLatin1String(nombre), Descripcion(v_.lblDesc.Texto(QLatin1String(nombre))));
            });
        }
        // This step runs even when the code box is blank, so a blank code marks the article as
        // new.
        pasos.push_back([&] {
            v_.gArticuloNuevo = !existe;
            v_.gArticuloExiste = existe;
        });
        // A picture is downloaded only when the window has none yet.
        pasos.push_back([&] {
            if (!v_.PicLogo.isNull()) return;
            Mostrar();
            DescargarImagen();
        });
    } else if (Es(campo, "Utl_P1")) {
        pasos.push_back([&] {
            // No recalculation happens while a save is in progress.
            if (!v_.gGrabando) CalcularPrecio(v_, campo, true);
        });
    } else if (Es(campo, "TasaIVA")) {
        pasos.push_back([&] {
            const QString error = ErrorDeImporte(campo, texto);
            if (!error.isEmpty()) {
                rechazar(error);
                return;
            }
            const vb::Currency tasa = libUtil().TextoAMoneda(texto);
            // A blank rate or a zero rate is accepted without the configuration check.
            if (texto.trimmed().isEmpty() || tasa == vb::Currency()) return;
            if (tasa > vb::Currency::FromLong(100) || tasa < vb::Currency())
                rechazar(QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"));
            else if (!ModGlobal::EsAlicuotaIvaValida(static_cast<float>(tasa.toDouble())))
                rechazar(QStringLiteral("Alicuota de IVA no habilitada en configuración"));
        });
    } else if (Es(campo, "Costo") || Es(campo, "Precio")) {
        // Points at the last cost or last price seen. The price is recalculated only when the
        // value differs from it, so retyping the same cost changes nothing. The pointer is not
        // updated during a save.
        vb::Currency* ultimo = Es(campo, "Costo") ? &v_.gUltimoCosto : &v_.gUltimoPrecio;
        pasos.push_back([&, ultimo] {
            const QString error = ErrorDeImporte(campo, texto);
            if (!error.isEmpty()) {
                rechazar(error);
                return;
            }
            if (v_.gGrabando) return;
            const vb::Currency importe = libUtil().TextoAMoneda(texto);
            if (importe != *ultimo) CalcularPrecio(v_, campo, false);
            *ultimo = importe;
        });
    } else if (Es(campo, "CuentaProveedor")) {
        if (!texto.trimmed().isEmpty()) {
            pasos.push_back([&] {
                bool porOpcional = false;
                // The lookup fills rs with the account row. `fin` makes the remaining steps return
                // at once.
                if (ModGlobal::BuscarCuenta(texto, &rs, true, porOpcional)) return;
                rechazar(QStringLiteral("El Codigo Ingresado es inexistente!!!"));
                fin = true;
            });
            pasos.push_back([&] {
                if (fin) return;
                v_.txtFields.PonerTexto(campo, texto);
                const QString vista = libUtil().ValorNoNulo(rs.value(QStringLiteral("TipoVista"))).toString().trimmed();
                // Only accounts whose view type is "PR" or "CL" are accepted, ignoring case.
                if (Es(vista, "PR") || Es(vista, "CL")) return;
                rechazar(QStringLiteral("El Codigo Ingresado no Corresponde a un Proveedor "));
                fin = true;
            });
            pasos.push_back([&] {
                if (fin) return;
                VerRelacion();
                v_.txtFields.PonerTexto(campo, texto);
                Mostrar();
                EnfocaProveedor();
            });
        }
    } else if (Es(campo, "CodigoArtProveedor")) {
        if (!texto.trimmed().isEmpty()) {
            pasos.push_back([&] {
                QString sql = QStringLiteral("select idarticulo from v_ma_articulos where cuentaproveedor= ") +
                              DB_Dll::SQLValue(v_.txtFields.Texto(QStringLiteral("CuentaProveedor")), QStringLiteral("'")) +
                              QStringLiteral(" and codigoartproveedor=") +
                              DB_Dll::SQLValue(libUtil().FormatearCodigo(texto.trimmed(), 25), QStringLiteral("'"));
                gDB().AbrirRecordset(sql, rs);
                // A duplicate supplier code only informs the operator. For an article that already
                // exists, no notice appears.
                if (rs.State() != ado::adStateClosed && !rs.Eof() && !v_.gArticuloExiste)
                    vb::MsgBox(QStringLiteral("El Codigo Ingresado para ese proveedor ya existe!!!") +
                                   QStringLiteral("\r\n") + QStringLiteral("Es solo un aviso, puede continuar"),
                               vb::vbInformation, QStringLiteral("Atencion"));
            });
        }
    } else {
        // The rule names are distinct, so at most one rule matches here.
        for (const Clasificacion& c : kClasificaciones)
            if (Es(campo, c.campo)) clase = &c;
        if (clase) {
            pasos.push_back([&] {
                existe = gDB().ExisteEnTabla(QLatin1String(clase->tabla), texto, QLatin1String(clase->columna),
                                             &gRsCodigo, ado::adBSTR, {}, true);
            });
            pasos.push_back([&] {
                const QString nombre = QLatin1String(clase->campo);
                if (existe) {
                    const QString descripcion =
                        libUtil().ValorNoNulo(gRsCodigo.value(QStringLiteral("Descripcion"))).toString();
                    v_.lblDesc.PonerTexto(nombre, descripcion);
                    v_.TxtDesc.PonerTexto(nombre, descripcion);
                } else {
                    // For an unknown code, focus moves to the matching description box. If that
                    // box does not exist, the step throws kElementoInexistente, which the handler
                    // below ignores.
                    Mostrar();
                    const int i = libControles().IndiceControl(nombre, TxtDesc_);
                    if (i < 0) throw vb::VbError(kElementoInexistente, QStringLiteral("Control array element doesn't exist"));
                    TxtDesc_[i]->setFocus();
                }
            });
        }
    }

    // Every other error goes to the database error treatment. Its answer decides how RunSteps goes
    // on.
    const vb::StepResult resultado = vb::RunSteps(pasos, [](const vb::VbError& error) {
        return error.Number == kElementoInexistente ? int(vb::vbIgnore)
                                                    : gDB().TratamientoErrores(error, {}, QStringLiteral("CAMPO_VALIDA"));
    });
    Mostrar();
    // The refusal is shown only when every step ran. A stopped run shows nothing, even if a step
    // had refused.
    if (resultado.completed() && v_.gHayError) vb::MsgBox(refusal, vb::vbCritical, kAviso);
}

// Fills the window from the article row in gRsArticulo. It sets the sale price, rate, last cost
// and last price, the derived margin, and the picture. Each step ignores its own errors.
void Formulario::AsignarDatos() {
    vb::RunStepsIgnoringErrors({
        [this] {
            v_.gClaseVenta = Configuracion("ClasePrecioVenta");
            // With no configured class, prices are read from class "1".
            if (v_.gClaseVenta.trimmed().isEmpty()) v_.gClaseVenta = QStringLiteral("1");
        },
        [this] { v_.gArticuloExiste = true; },
        [this] {
            Mostrar();
            libControles().CargarControles(txtFields_, gRsArticulo);
            LeerControles();
        },
        [this] {
            v_.LblProceso = QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS");
            RefrescarProceso();
        },
        [this] { v_.CodArtNuevo = v_.txtFields.Texto(QStringLiteral("IdArticulo")); },
        [this] {
            // Example: class "1" reads the column "Precio1". A null column leaves the price box
            // unchanged.
            const QVariant precio = gRsArticulo.value(QStringLiteral("Precio") + v_.gClaseVenta.trimmed());
            if (!precio.isNull()) v_.txtFields.PonerTexto(QStringLiteral("Precio"), libUtil().TextoDeValor(precio));
        },
        [this] {
            const QString tasa = v_.txtFields.Texto(QStringLiteral("TasaIVA"));
            // A numeric, non-zero rate stays as it is; any other value is replaced with the
            // configured "PIVA".
            if (libUtil().EsNumerico(tasa) && libUtil().TextoAMoneda(tasa) != vb::Currency()) return;
            v_.gTasaIva = libUtil().TextoAMoneda(Configuracion("PIVA"));
            v_.txtFields.PonerTexto(QStringLiteral("TasaIVA"), libUtil().TextoDeValor(v_.gTasaIva.toDouble()));
        },
        [this] {
            const QString precio = v_.txtFields.Texto(QStringLiteral("Precio"));
            if (libUtil().EsNumerico(precio)) v_.gUltimoPrecio = libUtil().TextoAMoneda(precio);
        },
        [this] {
            const QString costo = v_.txtFields.Texto(QStringLiteral("Costo"));
            if (libUtil().EsNumerico(costo)) v_.gUltimoCosto = libUtil().TextoAMoneda(costo);
        },
        [this] { CalcularPrecio(v_, QStringLiteral("Precio"), false); },
        [this] {
            // The picture is looked for under the article code, where the saves put
            // it, then under the barcode, as the suite's other programs name it.
            // Without a file the stored path stays as it was read.
            for (const char* campo : {"IdArticulo", "Codigo"}) {
                const QString nombre = v_.txtFields.Texto(QLatin1String(campo)).trimmed();
                if (nombre.isEmpty()) continue;
                // The search order is IdArticulo.bmp, IdArticulo.jpg, Codigo.bmp, then Codigo.jpg.
                // The first file that exists is used.
                for (const char* extension : {".bmp", ".jpg"}) {
                    const QString ruta =
                        Rt_ImgThumbs::RutaImagenArticulo(v_.gRutaImagenes, nombre, QLatin1String(extension));
                    if (!ModGlobal::ExisteArchivo(ruta)) continue;
                    AsignarFoto(ruta);
                    v_.txtFields.PonerTexto(QStringLiteral("RutaImagen"), ruta);
                    return;
                }
            }
        },
    });
    Mostrar();
}

// Refreshes each description label from the text field with the same data field. Only text fields
// with a non-blank Tag other than "FECHA" take part. The text field's Tag names the table, and the
// label's Tag names the description column.
void Formulario::VerRelacion() {
    for (int e = 0; e < v_.lblDesc.Count(); ++e) {
        const QString campoEtiqueta = v_.lblDesc.DataField(e).trimmed();
        for (int t = 0; t < txtFields_.size(); ++t) {
            const QString campo = v_.txtFields.DataField(t).trimmed();
            const QString tag = txtFields_[t]->property("Tag").toString();
            if (campo.isEmpty() || tag.trimmed().isEmpty() || Es(tag.trimmed(), "FECHA") ||
                campoEtiqueta.compare(campo, Qt::CaseInsensitive) != 0)
                continue;
            const QString codigo = v_.txtFields.Texto(t).trimmed();
            auto* etiqueta = static_cast<QLabel*>(lblDesc_[e]);
            if (codigo.isEmpty()) {
                // A blank code shows "..." and is not looked up.
                v_.lblDesc.PonerTexto(campoEtiqueta, QStringLiteral("..."));
                continue;
            }
            const QString clave = ColumnaClave(campoEtiqueta);
            // For the Tag "VT_PROVEEDORES", the description comes from MA_CUENTAS.DESCRIPCION
            // instead.
            const bool esProveedor = Es(tag, "VT_PROVEEDORES");
            const QString descripcion =
                gDB().DatosTabla(esProveedor ? QStringLiteral("MA_CUENTAS") : tag, codigo,
                                 esProveedor ? QStringLiteral("DESCRIPCION") : etiqueta->property("Tag").toString(),
                                 clave, ado::adBSTR, {}, true, false)
                    .toString();
            v_.lblDesc.PonerTexto(campoEtiqueta, descripcion);
            etiqueta->setToolTip(descripcion);
        }
    }
    Mostrar();
}

}  // namespace FrmArtAlta
