-- Rows of the receipt builder's tests (SQLite dialect, on db/schema.sql): the
-- accounts, banks, voucher types and tax accounts
-- that a saved payment order of supplier 2101001 refers to.

INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('1101001', ' Caja en pesos ', 'EF', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('1101002', 'Cheques de terceros', 'CH', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('1102003', 'Banco Tres cuenta corriente', 'CH', 'BC');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('1102010', 'Debitos bancarios', 'DB', 'BC');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('1104001', 'Tarjeta Visa', 'TJ', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('2103001', 'Retenciones de IVA', 'RI', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('2103002', 'Retenciones de Ganancias', 'rg', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('2103003', 'Retenciones de Ingresos Brutos', 'RB', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('2103004', 'Retencion SUSS', 'RO', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('2103005', 'Otras retenciones', 'RO', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('4105001', 'Descuentos obtenidos', '', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('2101001', 'Distribuidora del Litoral', '', '');
INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago, TipoVista) VALUES ('5101001', 'Gastos varios', '', '');

INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('   3', 'Banco Tres');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('  12', 'Banco Doce');

INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA, DebeHaber) VALUES ('  FC', 'Factura de compra', ' compras ', 'H');
INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA, DebeHaber) VALUES ('  ND', 'Nota de debito', 'VENTAS', 'D');

INSERT INTO TA_CUENTASIVA (PG_RETIVA, PG_RETGAN, PG_RETIB, PG_DESCUENTO, CB_DESCUENTO)
  VALUES ('2103001', '2103002', '2103003', '4105001', '4105009');
