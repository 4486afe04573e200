-- Rows of the payment-means tests (SQLite dialect, on db/schema.sql).
-- Account codes follow a chart of levels 1-1-1-1-3-2:
-- the bank title "1102" ends at the fourth level, so a bank segment has 3 digits.

INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_Capitulo', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_SubCapitulo', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_Rubro', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_SubRubro', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_Cuenta', '3');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_SubCuenta', '2');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TituloBancos', '1102');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TITULOBANCOSDIFERIDO', '1103');

-- Payment-means accounts of every kind, and accounts that are not payment means.
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1101001', 'CAJA', ' Caja en pesos ', 'EF', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1101002', 'CH3', 'Cheques de terceros', 'CH', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1101003', 'CAJAD', 'Caja en dolares', 'ef', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, BLOQUEO) VALUES ('1101009', 'CAJAB', 'Caja bloqueada', 'EF', '', 1);
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1101050', '', 'Caja chica sin codigo opcional', 'EF', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1101051', NULL, 'Fondo fijo sin codigo opcional', 'EF', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1102003', 'BCO3', 'Banco Tres cuenta corriente', 'CH', 'BC');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1102012', 'BCO12', 'Banco Doce cuenta corriente', 'Ch', 'bc');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1102010', 'DEB', 'Debitos bancarios', 'DB', 'BC');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1104001', 'VISA', 'Tarjeta Visa', 'TJ', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2103001', 'RIVA', 'Retenciones de IVA', 'RI', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2103002', 'RGAN', 'Retenciones de Ganancias', 'Rg', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2103003', 'RIB', 'Retenciones de Ingresos Brutos', 'RB', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2103004', 'ROTR', 'Otras retenciones', 'RO', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2101001', 'P001', 'Distribuidora del Litoral', '', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2101002', 'P002', 'Papelera Rosario', NULL, 'BC');
-- An optional code that is another account's code.
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('5101001', '1101002', 'Gastos varios', '', '');

INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('   3', 'Banco Tres');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('   7', 'Banco Siete');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('  12', 'Banco Doce');

-- Chequebooks: bank 3 has two ranges of series A and one of series B; bank 7
-- posts its cheques to accounts outside its code.
INSERT INTO V_TA_CTRL_CHEQUERAS (IdBanco, SERIE, Numero_Desde, Numero_Hasta, CuentaBanco, CuentaBancoDiferido) VALUES ('   3', 'A', 1001, 1050, '1102003', '1103003');
INSERT INTO V_TA_CTRL_CHEQUERAS (IdBanco, SERIE, Numero_Desde, Numero_Hasta, CuentaBanco, CuentaBancoDiferido) VALUES ('   3', 'A', 2001, 2050, '1102003', '1103003');
INSERT INTO V_TA_CTRL_CHEQUERAS (IdBanco, SERIE, Numero_Desde, Numero_Hasta, CuentaBanco, CuentaBancoDiferido) VALUES ('   3', 'B', 1, 100, '1102003', '1103003');
INSERT INTO V_TA_CTRL_CHEQUERAS (IdBanco, SERIE, Numero_Desde, Numero_Hasta, CuentaBanco, CuentaBancoDiferido) VALUES ('   7', 'A', 1, 10, '1102099', '1103077');

-- Cheques received: two of bank 12 share the number A-500; A-600 has left the
-- portfolio. An own cheque A-1001 of bank 3 has been issued.
INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) VALUES ('1101002', 'D', 100, 'RC', '  12', 'A-500', 0);
INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) VALUES ('1101002', 'D', 250, 'RC', '  12', 'A-500', 0);
INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) VALUES ('1101002', 'D', 80, 'RC', '  12', 'A-600', 0);
INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) VALUES ('1101002', 'H', 80, 'OPG', '  12', 'A-600', 0);
INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) VALUES ('1102003', 'H', 500, 'OPG', '   3', 'A-1001', 1);

-- Purchases voucher types and balances.
INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA, DebeHaber) VALUES ('  FC', 'Factura de compra', 'COMPRAS', 'H');
INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA, DebeHaber) VALUES ('  NC', 'Nota de credito de compra', 'COMPRAS', 'd');
INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA, DebeHaber) VALUES ('  AJ', 'Ajuste de compra', 'COMPRAS', 'X');
INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA, DebeHaber) VALUES ('  FV', 'Factura de venta', 'VENTAS', 'D');
INSERT INTO CO_Cptes_Impagos (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', '  FC', '0001', '00000010', 'A', 70);
INSERT INTO CO_Cptes_Creditos_Pendientes (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', '  FC', '0001', '00000010', 'A', 50);
INSERT INTO CO_Cptes_Creditos_Pendientes (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', '  NC', '0001', '00000020', 'A', 30);
INSERT INTO CO_Cptes_Impagos (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', '  NC', '0001', '00000020', 'A', 99);
INSERT INTO CO_Cptes_Creditos_Pendientes (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', '  AJ', '0001', '00000030', 'A', 20);
INSERT INTO CO_Cptes_Impagos (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', '  AJ', '0001', '00000030', 'A', 40);
INSERT INTO CO_Cptes_Impagos (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', '  AJ', '0001', '00000031', 'A', 45);
INSERT INTO CO_Cptes_Impagos (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', '  FV', '0001', '00000040', 'B', 60);
