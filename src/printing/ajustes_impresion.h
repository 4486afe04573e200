#pragma once
// The print settings of a voucher type and letter for this workstation
// (TA_CONFIG_IMP_CPTE) and the company data of the voucher header.
#include <QString>
#include <cstdint>

namespace ModGlobal {

// Reads the settings row of `tc` and `letra` for the workstation `usuario` (when
// blank: "<computer>|<user>" as the system gives them, written back), else the
// default row (USUARIO Null). Without a row: `impresora` "" and `copias` 0,
// `lineas` and `destinoDefault` untouched. Failures go to MensajeError
// ("ObtieneImpresoraComprobante").
void ObtieneImpresoraComprobante(const QString& tc, const QString& letra, QString& impresora, int16_t& copias,
                                 int16_t& lineas, QString& destinoDefault, QString& usuario);

// The company name and tax number of the business unit `unidadNegocio` when the
// unit has a tax number of its own; what is left empty comes from the
// configuration ("NOMBRE", "cuit"). Failures reach the caller.
void ObtenerRazonSocialCuit(const QString& unidadNegocio, QString& razonSocial, QString& cuit);

}  // namespace ModGlobal
