#pragma once
// The program-wide data-access objects behind gDB() and its kin (db_dll.h),
// each created on first use and kept until the program ends.
#include "data/db_dll.h"

#include <memory>

namespace data {

struct Globales {
    std::unique_ptr<DB_Dll> db, estadisticas, aux, consultaR;
};

Globales& globales();

}  // namespace data
