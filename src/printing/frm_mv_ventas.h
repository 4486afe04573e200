#pragma once
// FrmMvVentas: the hidden host of the order printer's serial-port control. It is
// never shown; its one instance is created by the first ticket and lives until
// the program ends.
#include "printing/mscomm.h"

class FrmMvVentas {
public:
    MSComm MSComm1;
};

FrmMvVentas& frmMvVentas();
