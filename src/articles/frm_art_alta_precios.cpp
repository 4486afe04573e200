/*
 * Keeps the article window's cost, margin and sale price consistent, and checks amounts as typed.
 * CalcularPrecio reads Costo, Precio and TasaIVA from the window's text fields, then writes back
 * either a derived Precio or a derived Utl_P1. Every read and every calculation runs as its own
 * step under RunStepsIgnoringErrors, so a step that throws leaves its variable at the last value
 * it held. ErrorDeImporte works only from the typed text and the field name; it never touches the
 * window.
 */
#include "articles/frm_art_alta_precios.h"

#include "app/configuracion.h"
#include "app/formatting.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

namespace FrmArtAlta {

namespace {

using vb::Currency;

bool Igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

Currency Importe(const Ventana& v, const char* campo) {
    return libUtil().TextoAMoneda(v.txtFields.Texto(QLatin1String(campo)));
}

// Turns a double result back into an amount. Each product, quotient and VAT factor below passes
// through here before it is added or shown.
Currency Redondeo4(double valor) { return Currency::FromDouble(valor); }

// The plain text of an amount: regional decimal separator, no thousands
// separators, no trailing zeros.
QString TextoPlano(Currency importe) {
    // For example, 12.5 with a comma as the regional separator becomes "12,5".
    return importe.toInvariantString().replace(QLatin1Char('.'), vb::RegionalSettings::Current().decimalSeparator);
}

}  // namespace

void CalcularPrecio(Ventana& v, const QString& campo, bool porUtilidad) {
    Currency costo, precio, tasa, utilidad, neto, margen;
    bool sinUtilidad = false;
    // VAT enters the calculation unless the article is exempt. It enters when the master's prices
    // include VAT, or when class-2 prices include it and the sixth character of the field name is
    // "2". "Utl_P1" has "1" there, so for it only the master flag counts.
    const bool conIva = !v.Exento && (v.gMaestroArticuloConIva ||
                                      (v.gClase2ConIva && campo.mid(5, 1) == QLatin1String("2")));
    const auto factorIva = [&] { return 1 + tasa.toDouble() / 100; };

    vb::RunStepsIgnoringErrors({
        [&] { costo = Importe(v, "Costo"); },
        [&] { precio = Importe(v, "Precio"); },
        [&] { tasa = Importe(v, "TasaIVA"); },
        [&] {
            // A rate of zero, whether typed or unreadable, falls back to the configured "PIVA".
            if (tasa != Currency()) return;
            QString auxiliar;
            tasa = libUtil().TextoAMoneda(ModGlobal::Cfg(QStringLiteral("PIVA"), auxiliar));
        },
    });

    if (porUtilidad || Igual(campo, "Costo")) {
        vb::RunStepsIgnoringErrors({
            [&] { utilidad = Importe(v, "Utl_P1"); },
            [&] { sinUtilidad = utilidad <= Currency(); },
        });
        // With a margin of zero or less, the price box is left as it is.
        if (sinUtilidad) return;
        vb::RunStepsIgnoringErrors({
            [&] { precio = costo + Redondeo4((utilidad * costo).toDouble() / 100); },
            [&] {
                if (conIva) precio = Redondeo4(precio.toDouble() * factorIva());
            },
            [&] {
                v.txtFields.PonerTexto(QStringLiteral("Precio"),
                                       ModGlobal::FmtMoneda(QVariant::fromValue(precio), -1, false));
            },
            [&] { v.gUltimoPrecio = precio; },
        });
    } else if (Igual(campo, "Precio")) {
        vb::RunStepsIgnoringErrors({
            [&] { neto = precio; },
            [&] {
                // Example: price 121 at a rate of 21 gives a net price of 100. With cost 80, the
                // next step gives a margin of 100 × 100 / 80 − 100 = 25.
                if (conIva) neto = Redondeo4(precio.toDouble() / factorIva());
            },
            [&] { margen = Redondeo4((neto * 100).toDouble() / costo.toDouble() - 100); },
            [&] { margen = libUtil().TextoAMoneda(ModGlobal::FmtMoneda(QVariant::fromValue(margen), -1, false)); },
            [&] {
                // A net price at or below cost shows a margin of "0", never a negative one.
                v.txtFields.PonerTexto(QStringLiteral("Utl_P1"),
                                       costo >= neto ? QStringLiteral("0") : TextoPlano(margen));
            },
        });
    }
}

QString ErrorDeImporte(const QString& campo, const QString& texto) {
    // Any field name other than Costo and Precio is checked as a VAT rate.
    const bool esTasa = !Igual(campo, "Costo") && !Igual(campo, "Precio");
    const QString nombre = Igual(campo, "Costo")    ? QStringLiteral("El Costo")
                           : Igual(campo, "Precio") ? QStringLiteral("El Precio de venta")
                                                    : QStringLiteral("La Alicuota de IVA");
    const QString fueraDeRango =
        esTasa ? QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100")
               : nombre + QStringLiteral(" excede el importe maximo que se puede guardar (") + ModGlobal::ImporteMaximo() +
                     QLatin1Char(')');
    // Read as typed, to the four decimals an amount keeps: the decimals are
    // told from the text, as near the largest amount a double cannot tell a
    // fifth one.
    using Estado = LibUtil::NumeroTecleado::Estado;
    const LibUtil::NumeroTecleado leido = libUtil().LeerNumeroTecleado(texto, 4);
    switch (leido.estado) {
    case Estado::Vacio: return {};
    case Estado::NoNumerico: return nombre + QStringLiteral(" debe ser numérico");
    case Estado::Decimales: return nombre + QStringLiteral(" admite hasta 4 decimales");
    case Estado::Excede: return fueraDeRango;
    case Estado::Leido: break;
    }
    // A rate is a percentage; a cost or a price an amount that the store keeps exactly.
    const Currency importe = leido.valor;
    // Both ends are allowed: 0 and 100 pass.
    if (esTasa && (importe < Currency() || importe > Currency::FromLong(100))) return fueraDeRango;
    // The negative check applies to Precio alone; Costo passes this check with a value below zero.
    if (Igual(campo, "Precio") && importe < Currency()) return nombre + QStringLiteral(" no puede ser negativo");
    return {};
}

}  // namespace FrmArtAlta
