#pragma once
// Puts the payment means' globals back to their state at program start, for
// the next test.
#include "payment_means/bancos_cheques.h"

namespace ast::testing {

// The chart of accounts' level variables.
inline void ResetGlobalsPlanCuentas() {
    for (int16_t* variable : {&gDigitosCapitulo, &gDigitosSubCapitulo, &gDigitosRubro, &gDigitosSubRubro,
                              &gDigitosCuenta, &gDigitosSubCuenta, &gFinCapitulo, &gFinSubCapitulo, &gFinRubro,
                              &gFinSubRubro, &gFinCuenta, &gFinSubCuenta})
        *variable = 0;
}

}  // namespace ast::testing
