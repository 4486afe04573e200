-- Rows of the payment-grid tests (SQLite dialect, on db/schema.sql).
-- Bank 3 pays with its own cheques (ordinary account 1102003, deferred 1103003);
-- the portfolio holds cheques of banks 7 and 12 received from customers.

-- A chart of levels 1-1-1-1-3-2: a bank segment under the title "1102" has 3 digits.
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_Capitulo', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_SubCapitulo', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_Rubro', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_SubRubro', '1');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_Cuenta', '3');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('Digitos_SubCuenta', '2');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TituloBancos', '1102');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TITULOBANCOSDIFERIDO', '1103');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TituloAnticipoClientes', '2104001');

INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1101001', 'CAJA', 'Caja en pesos', 'EF', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, BLOQUEO) VALUES ('1101009', 'CAJB', 'Caja bloqueada', 'EF', '', 1);
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, Moneda) VALUES ('1101010', 'USD', 'Caja en dolares', 'EF', '', '2');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1101002', 'CH3', 'Cheques de terceros', 'CH', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1102003', 'BCO3', 'Banco Tres cuenta corriente', 'CH', 'BC');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1103003', 'BCO3D', 'Banco Tres diferidos', '', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1102010', 'DEB', 'Debitos bancarios', 'DB', 'BC');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1104001', 'VISA', 'Tarjeta Visa', 'TJ', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2103002', 'RGAN', 'Retenciones de Ganancias', 'RG', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, Titulo) VALUES ('1100000', 'DISP', 'Disponibilidades', 'EF', '', 1);
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('5101001', 'GAS', 'Gastos varios', '', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2101001', 'P001', 'Distribuidora del Litoral', '', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2104001', '', 'Anticipos a proveedores', '', '');
-- An account whose optional code reads like a voucher type.
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1101011', 'PG', 'Caja PG', 'EF', '');

INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('   1', 'Banco Uno');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('   3', 'Banco Tres');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('   7', 'Banco Siete');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('  12', 'Banco Doce');

INSERT INTO V_TA_CTRL_CHEQUERAS (IdBanco, SERIE, Numero_Desde, Numero_Hasta, CuentaBanco, CuentaBancoDiferido) VALUES ('   3', 'A', 1001, 1050, '1102003', '1103003');

-- The portfolio view as the suite's database has it, with the clearing and the
-- account each cheque came from.
DROP VIEW V_ChequesEnCartera;
CREATE VIEW V_ChequesEnCartera AS
  SELECT e.Cuenta AS CUENTA, e.IdBanco AS IdBanco, e.NroComprobanteBancario AS NroComprobanteBancario,
         e.Importe AS IMPORTE, e.Vencimiento AS VENCIMIENTO, b.DESCRIPCION AS BANCO_DESCRIPCION,
         e.ChPropio AS ChPropio, e.Clearing AS Clearing, e.CuentaOrigen AS CuentaOrigen,
         e.TC AS TC, e.SUCURSAL AS SUCURSAL, e.NUMERO AS NUMERO, e.LETRA AS LETRA
  FROM MV_ASIENTOS e LEFT OUTER JOIN V_TA_BANCOS b ON b.IDBanco = e.IdBanco
  WHERE e.[DEBE-HABER] = 'D' AND COALESCE(e.ChPropio, 0) = 0 AND COALESCE(e.NroComprobanteBancario, '') <> ''
    AND NOT EXISTS (SELECT 1 FROM MV_ASIENTOS s
                    WHERE s.[DEBE-HABER] = 'H' AND s.Cuenta = e.Cuenta AND s.IdBanco = e.IdBanco
                      AND s.NroComprobanteBancario = e.NroComprobanteBancario);

INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio, Vencimiento, Clearing, CuentaOrigen) VALUES ('1101002', 'D', 250, 'RC', '   7', 'A-500', 0, '2030-06-15 00:00:00', 48, '2101001');
INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio, Vencimiento, Clearing, CuentaOrigen) VALUES ('1101002', 'D', 90, 'RC', '  12', 'B-77', 0, '2030-07-01 00:00:00', 24, NULL);
-- A cheque received without its due date.
INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio, Vencimiento, Clearing) VALUES ('1101002', 'D', 60, 'RC', '   7', 'A-501', 0, NULL, 48);
-- An own cheque of bank 3 issued from its deferred account.
INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) VALUES ('1103003', 'H', 500, 'OPG', '   3', 'A-1010', 1);

INSERT INTO CO_Cptes_Creditos_Pendientes (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES ('2101001', 'NCC', '0001', '00000020', 'A', 30);

INSERT INTO TA_MONEDAS (CODIGO, Descripcion) VALUES (1, 'Pesos');
INSERT INTO TA_MONEDAS (CODIGO, Descripcion) VALUES (2, 'Dolares');
