/*
 * Saves the article window. AltaArticulos registers an article: when its barcode is already stored
 * it hands over to ActualizarDatos; otherwise it finds a free code, resolves blank classification
 * codes through ElCodigo, sends the classification statements, inserts the article row, then
 * writes the picture and an optional price-list row. ActualizarDatos gathers the article, price
 * and equivalence statements in gSentencias and runs them as one transaction. Both are lists of
 * steps run by vb::RunSteps, sharing a local `fin` flag that skips the remaining steps once set
 * and reading the procedure's locals by reference.
 */
#include "articles/frm_art_alta_grabar.h"

#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "app/sentencias.h"
#include "app/transacciones.h"
#include "articles/frm_art_alta_codigo.h"
#include "articles/rt_img_thumbs.h"
#include "data/db_dll.h"
#include "lookup/buscar_articulo.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <vector>

namespace FrmArtAlta {

namespace {

using vb::Step;

// These are the type marks given to DB_Dll::SQLValue and ModGlobal::AgregarCampoValor: kTexto for
// text columns and kImporte for amount columns.
const QString kTexto = QStringLiteral("'");
const QString kImporte = QStringLiteral("@");
// These are the FormatearCodigo widths. Article codes, barcodes and provider article codes use 25.
// Unit, rubro, type and list codes use 4.
constexpr int kAnchoArticulo = 25;
constexpr int kAnchoCodigo = 4;

QString Texto(const QVariant& valor) { return DB_Dll::SQLValue(valor, kTexto); }
QString Formato(const QString& codigo, int ancho) { return libUtil().FormatearCodigo(codigo, ancho); }

// Cfg fills an auxiliary out-parameter, which is discarded here; only the returned value is used.
QString Configuracion(const char* clave) {
    QString auxiliar;
    return ModGlobal::Cfg(QLatin1String(clave), auxiliar);
}

// A price class: the trimmed configured value, "1" when it is blank.
QString Clase(const char* clave) {
    const QString valor = Configuracion(clave).trimmed();
    return valor.isEmpty() ? QStringLiteral("1") : valor;
}

// Gives "C" when the running executable is the purchases program (case ignored) and "V" otherwise;
// it becomes the TIPOLISTA of inserted price rows.
QString TipoLista() {
    return vb::AppExeName().compare(QLatin1String(kProgramaCompras), Qt::CaseInsensitive) == 0 ? QStringLiteral("C")
                                                                                                 : QStringLiteral("V");
}

// The affected-row count is discarded. Every caller in this file checks the outcome afterwards
// with VerificarErrorProveedor.
void Ejecutar(QString sentencia) {
    long filas = 0;
    gDB().EjecutaConsultaSQL(sentencia, filas);
}

// Skips the steps of a procedure once it has ended.
Step Paso(const bool& fin, std::function<void()> cuerpo) {
    // `fin` is captured by reference, so a step that sets it stops every later step of the same
    // list. The flag must therefore outlive the list, which holds because both live in the
    // procedure running vb::RunSteps.
    return [&fin, cuerpo = std::move(cuerpo)] {
        if (!fin) cuerpo();
    };
}

// The picture of an article: the code with ".jpg" in the pictures folder, where
// the display of a stored article looks for it; empty when the window shows no picture.
QString RutaDeImagen(const Ventana& v, const QString& codigo) {
    // With a null image no path is produced. AltaArticulos then stores a blank RutaImagen, and
    // neither procedure writes a file.
    if (v.PicLogo.isNull()) return {};
    return Rt_ImgThumbs::RutaImagenArticulo(v.gRutaImagenes, codigo);
}

// Writes the window's picture (PNG data whatever the ending) and its thumbnails.
void GuardarImagen(const Ventana& v, const QString& ruta, const QString& codigo) {
    // A code holding a slash or backslash would put the file outside the pictures folder. It is
    // refused with path not found before any folder is made.
    if (codigo.contains(QLatin1Char('/')) || codigo.contains(QLatin1Char('\\')))
        throw vb::VbError(vb::kPathNotFound, QStringLiteral("Path not found"));
    // Backslashes become slashes so Qt can resolve Windows-style paths. The target folder is
    // created first, because save fails in a missing folder.
    const QString local = QString(ruta).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QDir().mkpath(QFileInfo(local).absolutePath());
    // The format is forced to PNG, so a ".jpg" path still receives PNG data. A failed write raises
    // error 75 as SavePicture.
    if (!v.PicLogo.save(local, "PNG"))
        throw vb::VbError(75, QStringLiteral("Path/File access error"), QStringLiteral("SavePicture"));
    QString destino;
    // Thumbnails are made from the trimmed path and code. The destination out-parameter is not
    // read afterwards.
    Rt_ImgThumbs::GenerarMiniaturas(Rt_ImgThumbs::CarpetaImagenes(v.gRutaImagenes), ruta.trimmed(), codigo.trimmed(), 0,
                                    destino);
}

// The two statements of one classification: the row inserted when its code is
// missing, its description replaced when present. Sent one by one; a blank code
// names no classification and sends nothing.
struct Clasificacion {
    // The text ends with "= ", and existe() appends the quoted code, a closing parenthesis and a
    // line break, which closes the "if not exists(" / "if exists(" opened by the statements.
    const char* consulta;  // the existence test, up to the code
    const char* tabla;
    const char* columna;
    // Whether the update statement ends with one trailing blank. Of the three kinds, only kRubro
    // sets it.
    bool blancoFinal;
};

constexpr Clasificacion kRubro{"select idrubro from v_ta_rubros where idrubro = ", "v_ta_rubros", "idrubro", true};
constexpr Clasificacion kMarca{"select idtipo from v_ta_tipoArticulo where idTipo = ", "v_ta_TipoArticulo", "idTipo",
                               false};
constexpr Clasificacion kUnidad{"select idunidad from v_ta_unidad where idunidad = ", "v_ta_unidad", "idunidad",
                                false};

// The codes and descriptions are read when the statements are sent.
std::vector<Step> SentenciasDeClasificacion(const bool& fin, const Clasificacion& c, const QString& codigo,
                                            const QString& descripcionAlta, const QString& descripcionCambio) {
    // This builds the test from `codigo` at send time, because the lambda holds a reference. A
    // code resolved by an earlier step is therefore the one tested and written.
    const auto existe = [&c, &codigo] {
        return QLatin1String(c.consulta) + Texto(codigo) + QStringLiteral(") ") + QStringLiteral("\r\n");
    };
    // There are two guarded statements. The insert runs only when the code is missing and the
    // update only when it is present, so each non-blank code sends both and the server runs one.
    // AltaArticulos passes the same description twice. ActualizarDatos inserts with the label and
    // updates with the box.
    return {
        Paso(fin,
             [=, &c, &codigo, &descripcionAlta] {
                 if (codigo.trimmed().isEmpty()) return;
                 Ejecutar(QStringLiteral("if not exists(") + existe() + QStringLiteral(" insert into ") +
                          QLatin1String(c.tabla) + QStringLiteral(" (") + QLatin1String(c.columna) +
                          QStringLiteral(", descripcion) values (") + Texto(codigo) + QStringLiteral(",") +
                          Texto(descripcionAlta) + QStringLiteral(")"));
                 // A provider error here is only shown. The step does not set `fin`, so the save
                 // goes on with the next statement.
                 VerificarErrorProveedor();
             }),
        Paso(fin,
             [=, &c, &codigo, &descripcionCambio] {
                 if (codigo.trimmed().isEmpty()) return;
                 Ejecutar(QStringLiteral("if exists(") + existe() + QStringLiteral(" update ") + QLatin1String(c.tabla) +
                          QStringLiteral(" set descripcion = ") + Texto(descripcionCambio) + QStringLiteral(" where ") +
                          QLatin1String(c.columna) + QStringLiteral(" = ") + Texto(codigo) +
                          (c.blancoFinal ? QStringLiteral(" ") : QString()));
                 VerificarErrorProveedor();
             }),
    };
}

// Moves the given steps onto the end of the list, keeping their order.
void Agregar(std::vector<Step>& pasos, std::vector<Step> mas) {
    for (Step& p : mas) pasos.push_back(std::move(p));
}

// The next article code after `maximo`: 1 added, zero-filled to the width of
// the maximum, right-aligned to 25; "1" when there is no maximum.
QString SiguienteCodigo(const QVariant& maximo) {
    // With no stored code, the first code is "1" right-aligned to 25 characters.
    if (maximo.isNull()) return Formato(QStringLiteral("1"), kAnchoArticulo);
    const QString alto = maximo.toString().trimmed();
    // Example: a maximum of "   0099" trims to "0099" and reads as 99. Adding 1 gives "100", which
    // is shorter than "0099" and is zero-filled to "0100" before the 25-wide formatting. A maximum
    // of "99" gives "100" unchanged. The 'f', 0 format keeps large values as whole digits with no
    // exponent.
    QString candidato = QString::number(libUtil().TextoADoble(alto) + 1, 'f', 0);
    if (alto.size() > candidato.size()) candidato = candidato.rightJustified(alto.size(), QLatin1Char('0'));
    return Formato(candidato, kAnchoArticulo);
}

QVariant Maximo(QString sentencia) {
    ado::Recordset rs;
    gDB().AbrirRecordset(sentencia, rs);
    // Null only when the query yields no row at all; otherwise the MAXIMO column's value is
    // returned as read.
    return rs.Eof() ? QVariant() : rs.value(QStringLiteral("MAXIMO"));
}

// Limits the search to article codes whose first character is a blank and that contain no
// lowercase 'e', the set in which SiguienteCodigo's arithmetic is applied.
const QString kFiltroCodigos =
    QStringLiteral(" SUBSTRING(IDARTICULO,1,1) = ' ' AND CHARINDEX('e',IDARTIculo,1) = 0");

// The price-list row of the window's article, appended to gSentencias.
void AgregarInsertPrecio(Ventana& v, const QString& tipoLista) {
    // The list code is formatted to 4 characters. Its name is read from V_MA_PRECIOSCAB by that
    // code.
    const QString lista = Formato(v.gIdLista, kAnchoCodigo);
    const auto par = [](const QString& campo, QString valor, const QString& tipo, bool nueva = false) {
        ModGlobal::AgregarCampoValor(campo, valor, tipo, nueva);
    };
    const QVariant nombre = gDB().DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), lista, QStringLiteral("Nombre"),
                                             QStringLiteral("IdLista"), ado::adBSTR, {}, true, false);
    // The first pair is passed with the last argument true, as the first pair of every statement
    // built in this file is; the remaining pairs follow it.
    par(QStringLiteral("IDLISTA"), lista, kTexto, true);
    par(QStringLiteral("NOMBRE"), nombre.toString(), kTexto);
    par(QStringLiteral("IDARTICULO"), Formato(v.txtFields.Texto(QStringLiteral("IDARTICULO")), kAnchoArticulo), kTexto);
    par(QStringLiteral("COSTO"), v.txtFields.Texto(QStringLiteral("COSTO")), kImporte);
    // The price goes to the column of the sale class, e.g. class "2" gives PRECIO2.
    par(QStringLiteral("PRECIO") + v.gClaseVenta, v.txtFields.Texto(QStringLiteral("Precio")), kImporte);
    // Currency 1, written right-aligned to the 4-character code width.
    par(QStringLiteral("IDMONEDA"), QStringLiteral("   1"), kTexto);
    par(QStringLiteral("TIPOLISTA"), tipoLista, kTexto);
    par(QStringLiteral("DESCRIPCIONARTICULO"), v.txtFields.Texto(QStringLiteral("descripcion")), kTexto);
    par(QStringLiteral("RUBRO"), Formato(v.txtFields.Texto(QStringLiteral("IdRubro")), kAnchoCodigo), kTexto);
    par(QStringLiteral("Idunidad"), Formato(v.txtFields.Texto(QStringLiteral("IdUnidad")), kAnchoCodigo), kTexto);
    QString sinCondicion;
    // With the update flag false and no condition, an insert into V_MA_PRECIOS is appended to
    // gSentencias.
    ModGlobal::ArmarSentenciaSQL(ModGlobal::gCampos, v.gSentencias, QStringLiteral("V_MA_PRECIOS"), false,
                                 sinCondicion, false);
}

// Whether two price classes name the same price column.
bool MismaClase(const QString& una, const QString& otra) {
    // Example: " 2" and "2" name the same column, as do "a" and "A".
    return una.trimmed().compare(otra.trimmed(), Qt::CaseInsensitive) == 0;
}

// The article statement's pairs of one text field.
void AgregarCampoDeArticulo(const Ventana& v, int indice, const QString& clasePrecioLista) {
    // Maps one text field to the article columns. IdArticulo opens the pair list, so it must
    // remain the first element of CamposDeTexto. Utl_P1 matches no branch and adds no pair.
    const QString campo = v.txtFields.DataField(indice);
    const QString texto = v.txtFields.Texto(indice).trimmed();
    const auto es = [&](const char* nombre) { return campo.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0; };
    const auto par = [](const QString& columna, QString valor, const QString& tipo, bool nueva = false) {
        ModGlobal::AgregarCampoValor(columna, valor, tipo, nueva);
    };
    if (es("IdArticulo")) par(QStringLiteral("IdArticulo"), Formato(texto, kAnchoArticulo), kTexto, true);
    else if (es("Descripcion") || es("IdFamilia") || es("CuentaProveedor") || es("RutaImagen")) par(campo, texto, kTexto);
    else if (es("Precio")) {
        // In RETAIL mode the cost fills the list price column below; when that is the
        // sale price column itself, the cost alone names it.
        if (!v.gRetail || !MismaClase(clasePrecioLista, v.gClaseVenta))
            par(QStringLiteral("Precio") + v.gClaseVenta, texto, kImporte);
    }
    else if (es("IdUnidad") || es("IdRubro") || es("IdTipo")) par(campo, Formato(texto, kAnchoCodigo), kTexto);
    else if (es("Costo")) {
        // Outside RETAIL mode the cost goes only to the Costo column.
        if (v.gRetail) par(QStringLiteral("Precio") + clasePrecioLista, texto, kImporte);
        par(QStringLiteral("Costo"), texto, kImporte);
    } else if (es("Codigo")) par(QStringLiteral("CodigoBarra"), Formato(texto, kAnchoArticulo), kTexto);
    else if (es("TasaIVA")) par(QStringLiteral("TasaIVA"), texto, kImporte);
    else if (es("CodigoArtProveedor")) par(campo, Formato(texto, kAnchoArticulo), kTexto);
}

// The shared unit equivalences of unit `unidad`, given to article `articulo`.
void AgregarEquivalencias(Ventana& v, const QString& articulo, const QString& unidad) {
    // Copies to `articulo` the equivalences of other articles that are marked PARATODOS and have
    // `unidad` on either side. GROUP BY drops duplicate triples. For each triple, a delete of this
    // article's matching row is queued first, then an insert with PARATODOS "1".
    ado::Recordset rs;
    const QString otro = QStringLiteral("IDARTICULO <> ") + Texto(articulo);
    QString consulta = QStringLiteral("SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (") + otro +
                       QStringLiteral(" AND IDUNIDAD=") + Texto(unidad) + QStringLiteral(" AND PARATODOS=1) OR (") +
                       otro + QStringLiteral(" AND IDUNIDAD_EQUIV=") + Texto(unidad) +
                       QStringLiteral(" AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE");
    gDB().AbrirRecordset(consulta, rs);
    const QChar separador = vb::RegionalSettings::Current().decimalSeparator;
    while (!rs.Eof()) {
        const QString desde = libUtil().ValorNoNulo(rs.value(QStringLiteral("IDUNIDAD"))).toString();
        const QString hasta = libUtil().ValorNoNulo(rs.value(QStringLiteral("IDUNIDAD_EQUIV"))).toString();
        v.gSentencias << QStringLiteral("delete s_ta_equiv where idarticulo = ") + Texto(articulo) +
                             QStringLiteral(" and idunidad = ") + Texto(desde) +
                             QStringLiteral(" and IDUNIDAD_EQUIV = ") + Texto(hasta);
        QString a = articulo, d = desde, h = hasta, todos = QStringLiteral("1");
        // The coefficient is written with four decimals and the regional decimal separator, e.g.
        // 2.5 becomes "2,5000" under a comma separator.
        QString coeficiente = libUtil().TextoAMoneda(rs.value(QStringLiteral("COEFICIENTE"))).toFixed(4, separador);
        ModGlobal::AgregarCampoValor(QStringLiteral("IdArticulo"), a, kTexto, true);
        ModGlobal::AgregarCampoValor(QStringLiteral("IdUnidad"), d, kTexto, false);
        ModGlobal::AgregarCampoValor(QStringLiteral("IDUNIDAD_EQUIV"), h, kTexto, false);
        ModGlobal::AgregarCampoValor(QStringLiteral("Coeficiente"), coeficiente, kImporte, false);
        ModGlobal::AgregarCampoValor(QStringLiteral("PARATODOS"), todos, kTexto, false);
        QString sinCondicion;
        ModGlobal::ArmarSentenciaSQL(ModGlobal::gCampos, v.gSentencias, QStringLiteral("S_TA_EQUIV"), false,
                                     sinCondicion, false);
        rs.MoveNext();
    }
    gDB().CierraRecordset(rs);
}

// Runs all of gSentencias as one script. GActualizarDatoScript reports failure through
// v.gHayError; the native error number, the script and the error text are discarded.
void CorrerTransaccion(Ventana& v) {
    long nativo = 0;
    QString script, textoError;
    ModGlobal::GActualizarDatoScript(v.gSentencias, v.gHayError, nativo, false, false, script, textoError, true);
}

}  // namespace

// The order matters. The barcode test can divert to ActualizarDatos, the code search must finish
// before the picture path and the insert use `candidato`, and the classification codes are
// resolved before their statements and the article insert read them.
void AltaArticulos(Ventana& v) {
    bool fin = false;
    bool registro = false;     // a new article, not the update of a stored one
    bool sinArticulo = true;   // no article row under the candidate
    QString clasePrecioLista, codigoBarra, descripcion, claseVenta, candidato, ruta;
    QString rubro, marca, unidad, descRubro, descMarca, descUnidad;
    const auto texto = [&v](const char* campo) { return v.txtFields.Texto(QLatin1String(campo)); };
    const auto codigoDe = [&](const char* campo) { return Formato(texto(campo).trimmed(), kAnchoCodigo); };

    // Looks for the first free candidate; a search that cannot go on counts as a clash.
    const auto buscarCodigo = [&] {
        candidato = SiguienteCodigo(Maximo(QStringLiteral("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE") +
                                           kFiltroCodigos));
        while (gDB().ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), candidato, QStringLiteral("IdArticulo"))) {
            const QVariant maximo = Maximo(QStringLiteral("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE "
                                                          "IDARTICULO > ") +
                                           Texto(candidato) + QStringLiteral(" and") + kFiltroCodigos);
            const QString siguiente = maximo.isNull() ? QString() : SiguienteCodigo(maximo);
            if (siguiente.isEmpty() || libUtil().TextoADoble(siguiente) <= libUtil().TextoADoble(candidato)) return false;
            candidato = siguiente;
            v.LblProceso = QStringLiteral("Buscando Codigo ") + candidato;
            if (v.ProcesarEventos) v.ProcesarEventos();
        }
        QString buscado = Formato(candidato, kAnchoArticulo), descripcionHallada, unidadHallada, lote;
        bool porCodigoBarra = false;
        double cantidad = 0;
        // A final lookup through BuscarArticulo. An article found under the candidate counts as a
        // clash and makes the search fail.
        return !ModGlobal::BuscarArticulo(buscado, nullptr, true, porCodigoBarra, descripcionHallada, QString(),
                                          unidadHallada, QString(), cantidad, lote);
    };

    std::vector<Step> pasos = {
        Paso(fin, [&] { clasePrecioLista = v.gRetail ? Clase("ClasePrecioListaProv") : QString(); }),
        Paso(fin,
             [&] {
                 codigoBarra = texto("Codigo");
                 descripcion = texto("Descripcion");
             }),
        Paso(fin, [&] { claseVenta = Clase("ClasePrecioVenta"); }),
        Paso(fin,
             [&] {
                 // Setting gArticuloNuevo false and gArticuloExiste true makes ActualizarDatos
                 // build an update of the stored row rather than an insert.
                 if (codigoBarra.isEmpty() ||
                     !gDB().ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), codigoBarra, QStringLiteral("codigobarra")))
                     return;
                 v.gArticuloNuevo = false;
                 v.gArticuloExiste = true;
                 // The flag then tells the update's outcome, so that the window is not
                 // reset over the operator's changes when the update failed.
                 v.gHayError = false;
                 ActualizarDatos(v);
                 fin = true;
             }),
        Paso(fin,
             [&] {
                 // From here a registration is under way, so an early end leaves gHayError true
                 // after the steps.
                 registro = true;
                 // With a barcode, or with a blank description, the new and exists flags stay as
                 // the window left them.
                 if (codigoBarra.isEmpty() && !descripcion.isEmpty()) {
                     v.gArticuloNuevo = true;
                     v.gArticuloExiste = false;
                 }
                 v.CodArtNuevo.clear();
             }),
        Paso(fin,
             [&] {
                 if (buscarCodigo()) return;
                 vb::MsgBox(QStringLiteral("No se pudo dar de alta automaticamente") + QStringLiteral("\r\n") +
                                QStringLiteral("Error al obtener el nuevo codigo ") + candidato,
                            vb::vbCritical, QStringLiteral("Atención"));
                 // No price-list row for a code that has no article row; the window
                 // keeps the article.
                 v.gHayError = true;
                 fin = true;
             }),
        Paso(fin,
             [&] {
                 // The path is built from the new code and put into RutaImagen before the insert
                 // reads that field. It stays blank when the window shows no picture.
                 ruta = RutaDeImagen(v, candidato);
                 v.txtFields.PonerTexto(QStringLiteral("RutaImagen"), ruta);
             }),
        Paso(fin,
             [&] {
                 // Codes are padded to 4. A description box showing "..." counts as blank and
                 // triggers no resolution.
                 rubro = codigoDe("idRubro");
                 marca = codigoDe("idTipo");
                 unidad = codigoDe("idUnidad");
                 descRubro = Descripcion(v.TxtDesc.Texto(QStringLiteral("idRubro")));
                 descMarca = Descripcion(v.TxtDesc.Texto(QStringLiteral("idTipo")));
                 descUnidad = Descripcion(v.TxtDesc.Texto(QStringLiteral("idunidad")));
             }),
        Paso(fin,
             [&] {
                 // ElCodigo takes the description by reference, so the cleaned text (without
                 // apostrophes, quotes or commas) is what the classification statements then send.
                 if (rubro.trimmed().isEmpty() && !descRubro.isEmpty())
                     rubro = ElCodigo(QStringLiteral("v_ta_rubros"), descRubro);
             }),
        Paso(fin,
             [&] {
                 if (marca.trimmed().isEmpty() && !descMarca.isEmpty())
                     marca = ElCodigo(QStringLiteral("V_TA_TipoArticulo"), descMarca);
             }),
        Paso(fin,
             [&] {
                 if (unidad.trimmed().isEmpty() && !descUnidad.isEmpty())
                     unidad = ElCodigo(QStringLiteral("v_ta_unidad"), descUnidad);
             }),
    };
    // The statements take the codes and descriptions as resolution left them.
    Agregar(pasos, SentenciasDeClasificacion(fin, kRubro, rubro, descRubro, descRubro));
    Agregar(pasos, SentenciasDeClasificacion(fin, kMarca, marca, descMarca, descMarca));
    Agregar(pasos, SentenciasDeClasificacion(fin, kUnidad, unidad, descUnidad, descUnidad));
    Agregar(pasos, {
        Paso(fin,
             [&] {
                 // The server's date and time, quoted as text, fills both fhultimocosto and
                 // fhalta.
                 const QString fecha = Texto(ModGlobal::FechaServidor().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                 // In RETAIL mode the list price column takes the cost; when it is the
                 // sale price column itself, the column is named once, with the cost.
                 const bool columnaLista = v.gRetail && !MismaClase(clasePrecioLista, claseVenta);
                 const QString costo = DB_Dll::SQLValue(texto("costo").trimmed(), kImporte);
                 QString sql = QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo,CodigoBarra,Descripcion,IdUnidad,"
                                              "UsaSerie,UsaLote,Exento,Suspendido,") +
                               QStringLiteral("idTipo,idRubro, fhultimocosto, fhalta, Costo, ") +
                               QStringLiteral("precio") + claseVenta;
                 if (columnaLista) sql += QStringLiteral(", precio") + clasePrecioLista;
                 sql += QStringLiteral(", CuentaProveedor, CodigoArtProveedor,RutaImagen,TasaIVA) VALUES (") +
                        Texto(candidato) + QLatin1Char(',') + Texto(Formato(codigoBarra, kAnchoArticulo)) +
                        QLatin1Char(',') + Texto(descripcion) + QStringLiteral(", ") +
                        Texto(Formato(unidad, kAnchoCodigo)) + QStringLiteral(",0,0,0,0,") +
                        Texto(Formato(marca, kAnchoCodigo)) + QLatin1Char(',') + Texto(Formato(rubro, kAnchoCodigo)) +
                        QLatin1Char(',') + fecha + QLatin1Char(',') + fecha + QLatin1Char(',') +
                        DB_Dll::SQLValue(texto("costo"), kImporte) + QLatin1Char(',') +
                        (v.gRetail && !columnaLista ? costo : DB_Dll::SQLValue(texto("precio"), kImporte));
                 if (columnaLista) sql += QLatin1Char(',') + costo;
                 sql += QLatin1Char(',') + Texto(texto("CuentaProveedor").trimmed()) + QLatin1Char(',') +
                        Texto(Formato(texto("CodigoArtProveedor").trimmed(), kAnchoArticulo)) + QLatin1Char(',') +
                        Texto(texto("RutaImagen").trimmed()) + QLatin1Char(',') +
                        DB_Dll::SQLValue(texto("TasaIVA").trimmed(), kImporte) + QLatin1Char(')');
                 Ejecutar(sql);
                 // VerificarErrorProveedor returns true when it showed an error, so `sinArticulo`
                 // stays true and the insert counts as not done.
                 sinArticulo = VerificarErrorProveedor();
                 // CodArtNuevo is filled only when the row was written.
                 if (!sinArticulo) v.CodArtNuevo = candidato;
             }),
        Paso(fin,
             [&] {
                 // The picture and its thumbnails belong to the row just saved: a refused
                 // insert (another workstation took the code meanwhile) leaves that
                 // code's files alone, and the window keeps the article for another F2.
                 // The flag tells the window whether the article row was written.
                 v.gHayError = sinArticulo;
                 if (sinArticulo) {
                     fin = true;
                     return;
                 }
                 if (!ruta.isEmpty()) GuardarImagen(v, ruta, candidato);
             }),
        Paso(fin,
             [&] {
                 // This adds a row to the caller's price list: ConIVA 1 with all five prices at
                 // zero, then only the sale-class column is set to the window's price. It stops
                 // after a failed insert.
                 if (v.pIdLista.isEmpty()) return;
                 const QString lista = Formato(v.pIdLista, kAnchoCodigo);
                 Ejecutar(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA,Nombre,IdArticulo,ConIVA,Precio1,Precio2,"
                                         "Precio3,Precio4,Precio5,TipoLista) VALUES (") +
                          Texto(lista) + QLatin1Char(',') + Texto(descripcion) + QLatin1Char(',') + Texto(candidato) +
                          QStringLiteral(",1,0,0,0,0,0,") + Texto(TipoLista()) + QLatin1Char(')'));
                 if (VerificarErrorProveedor()) return;
                 // The price text is converted to a currency value before SQLValue writes it as an
                 // amount.
                 Ejecutar(QStringLiteral("UPDATE V_MA_PRECIOS SET PRECIO") + claseVenta + QLatin1Char('=') +
                          DB_Dll::SQLValue(QVariant::fromValue(libUtil().TextoAMoneda(texto("precio"))), kImporte) +
                          QStringLiteral(" WHERE IDARTICULO=") + Texto(candidato) + QStringLiteral(" AND IDLISTA=") +
                          Texto(lista));
                 VerificarErrorProveedor();
             }),
    });
    // An error raised by a step is shown through MostrarError, and its answer is returned to
    // vb::RunSteps.
    vb::RunSteps(pasos, [](const vb::VbError& error) {
        return libUtil().MostrarError(error, std::nullopt, QStringLiteral("AltaArticulos"));
    });
    // A registration that ended, or was passed over, before the article row was
    // written failed, whatever the operator answered.
    if (registro && sinArticulo) v.gHayError = true;
}

// Classification rows are sent at once, outside the transaction. The article, price and
// equivalence statements then run together, and only a successful run lets the new article's price
// row, the automatic barcode and the picture follow.
void ActualizarDatos(Ventana& v) {
    bool fin = false;
    // This is shared with the error handler so it can name the field whose pairs were being built
    // when the error was raised.
    int indiceCampo = 0;
    QString clasePrecioLista, tipoLista, codigo, ruta;
    QString descRubro, descUnidad, descMarca, rubro, marca, unidad;
    QString etiquetaRubro, etiquetaMarca, etiquetaUnidad;
    const auto texto = [&v](const char* campo) { return v.txtFields.Texto(QLatin1String(campo)); };
    // ElCodigo gets a copy, so the descriptions keep their apostrophes, quotes and commas for the
    // statements. It runs twice, and the second pass only retries kinds still blank, such as one
    // for which ElCodigo returned "" because no code was free.
    const auto resolver = [&] {
        if (!descRubro.isEmpty() && rubro.trimmed().isEmpty()) {
            QString d = descRubro;
            rubro = ElCodigo(QStringLiteral("v_ta_rubros"), d);
        }
        if (!descMarca.isEmpty() && marca.trimmed().isEmpty()) {
            QString d = descMarca;
            marca = ElCodigo(QStringLiteral("V_TA_TipoArticulo"), d);
        }
        if (!descUnidad.isEmpty() && unidad.trimmed().isEmpty()) {
            QString d = descUnidad;
            unidad = ElCodigo(QStringLiteral("v_ta_unidad"), d);
        }
    };
    // The window's trimmed code, padded to 25.
    const auto articulo = [&] { return Formato(codigo, kAnchoArticulo); };

    std::vector<Step> pasos = {
        Paso(fin,
             [&] {
                 clasePrecioLista = v.gRetail ? Clase("ClasePrecioListaProv") : QString();
                 tipoLista = TipoLista();
             }),
        Paso(fin,
             [&] {
                 codigo = texto("idarticulo").trimmed();
                 // The path is built from the trimmed IdArticulo field. The field is overwritten
                 // only when the window shows a picture.
                 ruta = RutaDeImagen(v, codigo);
                 // Without a picture on the window the stored path stays: no file
                 // found under the code is no reason to forget it.
                 if (!ruta.isEmpty()) v.txtFields.PonerTexto(QStringLiteral("RutaImagen"), ruta);
             }),
        Paso(fin,
             [&] {
                 // The list is copied from pIdLista on every save, so a blank pIdLista clears the
                 // list used below.
                 v.gIdLista = v.pIdLista;
                 v.gClaseVenta = Clase("ClasePrecioVenta");
             }),
        Paso(fin,
             [&] {
                 // Box descriptions feed the updates and hidden labels feed the inserts. The three
                 // codes are cleared, so they are rebuilt from the boxes alone and written back to
                 // the text fields; a blank box leaves a blank code.
                 descRubro = Descripcion(v.TxtDesc.Texto(QStringLiteral("idRubro")));
                 descUnidad = Descripcion(v.TxtDesc.Texto(QStringLiteral("idunidad")));
                 descMarca = Descripcion(v.TxtDesc.Texto(QStringLiteral("idTipo")));
                 etiquetaRubro = Descripcion(v.lblDesc.Texto(QStringLiteral("idRubro")));
                 etiquetaMarca = Descripcion(v.lblDesc.Texto(QStringLiteral("idTipo")));
                 etiquetaUnidad = Descripcion(v.lblDesc.Texto(QStringLiteral("idunidad")));
                 rubro.clear();
                 marca.clear();
                 unidad.clear();
             }),
        Paso(fin, resolver),
        Paso(fin, resolver),
        Paso(fin,
             [&] {
                 v.txtFields.PonerTexto(QStringLiteral("IDRUBRO"), Formato(rubro, kAnchoCodigo));
                 v.txtFields.PonerTexto(QStringLiteral("IDTIPO"), Formato(marca, kAnchoCodigo));
                 v.txtFields.PonerTexto(QStringLiteral("IDUNIDAD"), Formato(unidad, kAnchoCodigo));
             }),
    };
    Agregar(pasos, SentenciasDeClasificacion(fin, kRubro, rubro, etiquetaRubro, descRubro));
    Agregar(pasos, SentenciasDeClasificacion(fin, kMarca, marca, etiquetaMarca, descMarca));
    Agregar(pasos, SentenciasDeClasificacion(fin, kUnidad, unidad, etiquetaUnidad, descUnidad));
    Agregar(pasos, {
        Paso(fin,
             [&] {
                 // Statements from an earlier save are dropped, leaving the list with a single
                 // empty entry before the field loop adds pairs.
                 v.gSentencias = QStringList{QString()};
                 // The loop index is the shared `indiceCampo`, so a failure names the field being
                 // mapped. Example: an error on index 4 names "Precio".
                 for (indiceCampo = 0; indiceCampo < v.txtFields.Count(); ++indiceCampo)
                     AgregarCampoDeArticulo(v, indiceCampo, clasePrecioLista);
             }),
        Paso(fin,
             [&] {
                 codigo = texto("IdArticulo").trimmed();
                 // With neither flag set, the field pairs are gathered but no article statement is
                 // added.
                 if (!v.gArticuloNuevo && !v.gArticuloExiste) return;
                 QString desdeTrigger = QStringLiteral("0");
                 ModGlobal::AgregarCampoValor(QStringLiteral("DESDETRIGGER"), desdeTrigger, kTexto, false);
                 // The update flag is gArticuloExiste: an update of the row under this code when
                 // the article exists, an insert otherwise.
                 QString condicion = QStringLiteral(" Where IdArticulo = ") + Texto(articulo());
                 ModGlobal::ArmarSentenciaSQL(ModGlobal::gCampos, v.gSentencias, QStringLiteral("v_ma_articulos"),
                                              v.gArticuloExiste, condicion, false);
             }),
        Paso(fin,
             [&] {
                 // Only for a stored article with a list: the price row is updated when present
                 // and inserted otherwise. A new article gets its row after the transaction
                 // instead.
                 if (!v.gArticuloExiste || v.gIdLista.trimmed().isEmpty()) return;
                 const QString lista = Formato(v.gIdLista, kAnchoCodigo);
                 ado::Recordset rs;
                 QString consulta = QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE IDLISTA=") + Texto(lista) +
                                    QStringLiteral(" AND IDARTICULO=") + Texto(articulo());
                 gDB().AbrirRecordset(consulta, rs);
                 if (!rs.Eof()) {
                     QString precio = texto("Precio"), moneda = QStringLiteral("   1");
                     ModGlobal::AgregarCampoValor(QStringLiteral("PRECIO") + v.gClaseVenta, precio, kImporte, true);
                     ModGlobal::AgregarCampoValor(QStringLiteral("IDMONEDA"), moneda, kTexto, false);
                     QString condicion = QStringLiteral(" Where IdArticulo = ") + Texto(articulo()) +
                                         QStringLiteral(" AND IDLISTA=") + Texto(lista);
                     ModGlobal::ArmarSentenciaSQL(ModGlobal::gCampos, v.gSentencias, QStringLiteral("V_MA_PRECIOS"),
                                                  true, condicion, false);
                 } else {
                     AgregarInsertPrecio(v, tipoLista);
                 }
                 gDB().CierraRecordset(rs);
             }),
        Paso(fin,
             [&] {
                 // Shared unit equivalences are copied only to a new article, using its code
                 // padded to 25 and its unit padded to 4.
                 if (v.gArticuloNuevo)
                     AgregarEquivalencias(v, Formato(texto("IDARTICULO"), kAnchoArticulo),
                                          Formato(texto("IDUNIDAD"), kAnchoCodigo));
             }),
        Paso(fin,
             [&] {
                 CorrerTransaccion(v);
                 // A failed transaction sets `fin`, so no price row, barcode or picture follows
                 // it.
                 fin = v.gHayError;
             }),
        Paso(fin,
             [&] {
                 if (!v.gArticuloNuevo) return;
                 // A fresh field list and an empty statement list, so the price insert is not
                 // mixed with the transaction just run.
                 ModGlobal::gCampos = ModGlobal::ListaCampos(1);
                 v.gSentencias = QStringList{QString()};
                 if (v.gIdLista.trimmed().isEmpty()) return;
                 AgregarInsertPrecio(v, tipoLista);
                 CorrerTransaccion(v);
             }),
        Paso(fin,
             [&] {
                 ado::Recordset rs;
                 QString consulta = QStringLiteral("SELECT * FROM v_ma_articulos WHERE IDARTICULO = ") + Texto(articulo());
                 // The row is reread with a dynamic, optimistic cursor. When CodigoBarraAutomatico
                 // is "SI" (case ignored), the barcode becomes the row's id column padded to 25.
                 // Update is called whether or not a value changed.
                 gDB().AbrirRecordset(consulta, rs, nullptr, ado::adOpenDynamic, ado::adLockOptimistic);
                 if (!rs.Eof()) {
                     rs.MoveFirst();
                     if (Configuracion("CodigoBarraAutomatico").compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0)
                         rs.Fields().Item(QStringLiteral("CodigoBarra"))
                             .setValue(Formato(libUtil().ValorNoNulo(rs.value(QStringLiteral("id"))).toString(),
                                               kAnchoArticulo));
                     rs.Update();
                 }
                 gDB().CierraRecordset(rs);
             }),
        Paso(fin,
             [&] {
                 // The picture is saved last, under the IDARTICULO text; GuardarImagen trims that
                 // code for the thumbnails.
                 if (!ruta.isEmpty()) GuardarImagen(v, ruta, texto("IDARTICULO"));
             }),
    });
    vb::RunSteps(pasos, [&](const vb::VbError& error) -> int {
        // Restablecer runs first, and gHayError is then set, so the window knows the save failed
        // whatever the operator answers.
        libUtil().Restablecer(0);
        v.gHayError = true;
        // Past the field loop no field stands at the position: the first one is named.
        const int indice = indiceCampo < v.txtFields.Count() ? indiceCampo : 0;
        const QString campo = v.txtFields.DataField(indice);
        const int respuesta = ModGlobal::TratarErrorGrabacion(error, campo);
        // The focus is moved to the named field only when the answer is not retry, abort or
        // ignore.
        if (respuesta != vb::vbRetry && respuesta != vb::vbAbort && respuesta != vb::vbIgnore) v.CampoEnfocado = campo;
        return respuesta;
    });
}

}  // namespace FrmArtAlta
