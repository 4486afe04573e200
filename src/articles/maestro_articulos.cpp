/*
 * Looks up a barcode in the master-article web service and copies what it returns onto the article
 * window. ObtenerDescMaestra reads the service address from the configuration and sends the
 * request. It parses the reply, reads four members and turns the three classification descriptions
 * into codes through the window. It runs these as separate steps under an error handler that can
 * repeat a step or end the lookup. CmdMaestro_Click wraps one lookup and decides from `hayError`
 * and `fallo_` how much of the form to change. The status line goes yellow while the lookup runs,
 * green when the barcode is found and white when it is not.
 */
#include "articles/maestro_articulos.h"

#include "app/configuracion.h"
#include "articles/json.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

#include <functional>
#include <vector>

namespace {

const QColor kAmarillo(255, 255, 0);
const QColor kVerde(0, 255, 0);
const QColor kBlanco(255, 255, 255);

const QString kConsultando = QStringLiteral("Consultando Base Maestra...");

// Any reply whose root is not an object raises kObjectRequired here. Because every member is read
// after the stage becomes Respuesta, such a reply ends the lookup as kRespuestaInvalida.
const JSON::Diccionario& Objeto(const JSON::Valor& valor) {
    if (const auto* objeto = std::get_if<JSON::DiccionarioRef>(&valor)) return **objeto;
    throw vb::VbError(vb::kObjectRequired, QStringLiteral("La respuesta no es un objeto JSON"),
                      QStringLiteral("AltaArticulos"));
}

}  // namespace

const QString ClienteMaestro::kNoConfigurado = QStringLiteral(
    "NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS,  Vaya a Utilidades, Configuracion del Sistema, Solapa Articulos");
const QString ClienteMaestro::kNoExiste = QStringLiteral("Actualmente el codigo informado no existe en la base maestra");
const QString ClienteMaestro::kNoConecta = QStringLiteral("NO SE PUDO CONECTAR AL WEB SERVICE DE ARTICULOS");
const QString ClienteMaestro::kRespuestaInvalida =
    QStringLiteral("LA RESPUESTA DEL WEB SERVICE DE ARTICULOS NO ES VALIDA");
const QString ClienteMaestro::kSinCodigos =
    QStringLiteral("NO SE PUDIERON OBTENER LOS CODIGOS DE RUBRO, MARCA Y UNIDAD");

ClienteMaestro::ClienteMaestro(VentanaMaestro& ventana, int tiempoMaximoMs)
    : ventana_(ventana), tiempoMaximoMs_(tiempoMaximoMs) {}

QUrl ClienteMaestro::Direccion(const QString& base, const QString& codigoBarras) {
    const QByteArray inicio = QUrl(base.trimmed(), QUrl::TolerantMode).toEncoded();
    return QUrl::fromEncoded(inicio + QUrl::toPercentEncoding(codigoBarras.trimmed()), QUrl::StrictMode);
}

QString ClienteMaestro::ObtenerDescMaestra(const QString& codigoBarras, bool& hayError, QString& mensaje) {
    // Cleared on every call, so CmdMaestro_Click sees only the outcome of this lookup.
    fallo_ = false;
    ventana_.PonerTextoProceso(kConsultando);
    ventana_.PonerFondoProceso(kAmarillo);
    ventana_.RefrescarProceso();

    QString auxiliar;
    const QString base = ModGlobal::Cfg(QStringLiteral("WSArticulos"), auxiliar).trimmed();
    // A missing address is not an error. The caller tells this case apart only by the status text
    // kNoConfigurado.
    if (base.isEmpty()) {
        ventana_.PonerTextoProceso(kNoConfigurado);
        hayError = false;
        return {};
    }
    const QString codigo = codigoBarras.trimmed();
    if (codigo.isEmpty()) {
        mensaje = QStringLiteral("Debe informar el codigo.");
        vb::MsgBox(QStringLiteral("Debe informar el numero de Codigo de Barras"), vb::vbCritical,
                   QStringLiteral("Aviso al Operador"));
        hayError = true;
        return {};
    }
    // Shown only if the window repaints before the lookup ends.
    ventana_.PonerTextoProceso(kNoConecta);

    QString respuesta;
    JSON::Valor objeto;
    QString resultado;
    QString rubro, marca, unidad;
    QString codRubro, codMarca, codUnidad;
    bool terminado = false;
    QString falla;  // the status of a lookup that failed
    // What the failure of a step means: the stage the lookup is in.
    enum class Etapa { Pedido, Respuesta, Codigos } etapa = Etapa::Pedido;
    // Goes through Objeto on every read, so a reply that is not an object fails at the first
    // member it asks for.
    const auto miembro = [&](const char* nombre) {
        return JSON::ComoTexto(Objeto(objeto).Item(QString::fromLatin1(nombre)));
    };
    // A blank description yields "" without asking the window. ElCodigo may rewrite the
    // description in place, and the rewritten text is what reaches the labels.
    const auto codigoDe = [this](const QString& tabla, QString& descripcion) {
        return descripcion.trimmed().isEmpty() ? QString() : ventana_.ElCodigo(tabla, descripcion);
    };
    // Sets `terminado`, so every later step is skipped and `falla` stays empty. The call then
    // returns "" with hayError set but fallo_ clear.
    const auto noEncontrado = [&] {
        hayError = true;
        mensaje = kNoExiste;
        ventana_.PonerTextoProceso(kNoExiste);
        ventana_.RefrescarProceso();
        ventana_.PonerFondoProceso(kBlanco);
        terminado = true;
    };
    // Steps after a not-found answer do nothing.
    const auto paso = [&terminado](std::function<void()> cuerpo) -> vb::Step {
        return [&terminado, cuerpo = std::move(cuerpo)] {
            if (!terminado) cuerpo();
        };
    };

    vb::RunSteps(
        {
            paso([&] { respuesta = http::ClienteHttp(tiempoMaximoMs_).Get(Direccion(base, codigo)).Texto(); }),
            paso([&] {
                // The stage changes only here, so a failure of the request step counts as
                // kNoConecta unless its error number is http::kRespuestaInvalida. Every bracket is
                // removed, so a one-element array such as "[{...}]" parses as its object.
                etapa = Etapa::Respuesta;
                respuesta.remove(QLatin1Char('['));
                respuesta.remove(QLatin1Char(']'));
            }),
            paso([&] { objeto = JSON::Analizar(respuesta); }),
            paso([&] {
                if (respuesta.trimmed().isEmpty()) noEncontrado();
            }),
            paso([&] {
                if (miembro("descripcion").trimmed().isEmpty()) noEncontrado();
            }),
            paso([&] { resultado = miembro("descripcion"); }),
            paso([&] { rubro = miembro("descRubro"); }),
            paso([&] { marca = miembro("descMarca"); }),
            paso([&] { unidad = miembro("descUnidad"); }),
            // A classification the reply leaves blank gets no code, as in the save:
            // no row with an empty description is created for it.
            paso([&] {
                // From here on any failure is reported as kSinCodigos, even one raised while
                // writing to the window.
                etapa = Etapa::Codigos;
                codRubro = codigoDe(QStringLiteral("v_ta_rubros"), rubro);
            }),
            paso([&] { codMarca = codigoDe(QStringLiteral("V_TA_TipoArticulo"), marca); }),
            paso([&] { codUnidad = codigoDe(QStringLiteral("v_ta_unidad"), unidad); }),
            paso([&] {
                // The boxes get the codes and the hidden labels get the descriptions, both
                // possibly rewritten by ElCodigo.
                ventana_.PonerTextoCampo(QStringLiteral("idRubro"), codRubro);
                ventana_.PonerTextoCampo(QStringLiteral("idTipo"), codMarca);
                ventana_.PonerTextoCampo(QStringLiteral("idUnidad"), codUnidad);
                ventana_.PonerEtiqueta(QStringLiteral("idRubro"), rubro);
                ventana_.PonerEtiqueta(QStringLiteral("idTipo"), marca);
                ventana_.PonerEtiqueta(QStringLiteral("idUnidad"), unidad);
                ventana_.PonerFondoProceso(kVerde);
                ventana_.PonerTextoProceso(QStringLiteral("Encontrado..."));
                ventana_.RefrescarProceso();
            }),
        },
        [&](const vb::VbError& error) {
            const int respuesta = libUtil().MostrarError(error, std::nullopt, QStringLiteral("AltaArticulos"));
            if (respuesta == vb::vbRetry) return respuesta;
            // Past a failed step nothing more of the reply can be trusted: the lookup
            // ends as failed, whether the operator chose to go on or to stop.
            const bool malaRespuesta = etapa == Etapa::Respuesta || error.Number == http::kRespuestaInvalida;
            // Examples: a parse failure gives kRespuestaInvalida, a failing brand lookup gives
            // kSinCodigos, and a failing request with another error number gives kNoConecta.
            falla = etapa == Etapa::Codigos ? kSinCodigos : malaRespuesta ? kRespuestaInvalida : kNoConecta;
            return int(vb::vbAbort);
        });
    if (!falla.isEmpty()) {
        fallo_ = true;
        hayError = true;
        mensaje = falla;
        ventana_.PonerTextoProceso(falla);
        ventana_.RefrescarProceso();
        return {};
    }
    return resultado;
}

void ClienteMaestro::CmdMaestro_Click() {
    QString descripcion;
    QString mensaje;
    bool hayError = false;
    bool detenido = false;
    const QString descripcionCampo = QStringLiteral("Descripcion");
    vb::RunStepsIgnoringErrors({
        [&] { descripcion = ObtenerDescMaestra(ventana_.TextoCampo(QStringLiteral("Codigo")), hayError, mensaje); },
        [&] {
            // hayError without fallo_ means an empty barcode or a barcode not found.
            if (!hayError) return;
            detenido = true;
            // A lookup that failed says so on the status line and leaves the form alone.
            if (fallo_) return;
            ventana_.PonerTextoCampo(descripcionCampo, QString());
            ventana_.EnfocarCampo(descripcionCampo);
        },
        [&] {
            // When the service is not configured, hayError stays false. The status keeps
            // kNoConfigurado, yet the steps below still put "" into Descripcion and move focus to
            // Precio.
            if (detenido || ventana_.TextoProceso().trimmed().compare(kNoConfigurado, Qt::CaseInsensitive) == 0) return;
            ventana_.PonerTextoProceso(QStringLiteral("Correcto."));
            ventana_.RefrescarProceso();
        },
        [&] {
            if (!detenido) ventana_.PonerTextoCampo(descripcionCampo, descripcion);
        },
        [&] {
            if (!detenido) ventana_.EnfocarCampo(QStringLiteral("Precio"));
        },
    });
}
