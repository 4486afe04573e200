-- A small sample company for the demo database, in the suite's T-SQL
-- (run through the ADO stand-in by "mvpagos-db sql").

INSERT INTO TA_USUARIOS (NOMBRE, Administrador, UNegocio, verproforma, GRUPO) VALUES ('mvdemo', 1, '   1', 0, '');

INSERT INTO TA_MENU (Clave, Proceso, Nombre) VALUES ('PAG01', 'MvPagos', 'Ordenes de Pago');
INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('mvdemo', 'PAG01');

INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CANTIDADDECIMALES', '2', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CONDIVAEMPRESA', '1', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('PERIODO', '2025', '', 'Contabilidad');
-- The dates an order may carry: the demo's accounting years.
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('FECHAOPERDESDE', '2025-01-01', '', 'Contabilidad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('FECHAOPERHASTA', '2028-12-31', '', 'Contabilidad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('SS_CONFIDENCIALIDAD', 'NO', '', 'Seguridad');
-- The code prefix of the suppliers' accounts: the payment window types it for the operator.
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('TITULOPROVEEDORES', '2.1.01', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('TITULOCLIENTES', 'Clientes', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('TOP_DEFAULT', '1000', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('MOSTRARSTOCKENCONSULTAS', 'NO', '', 'Consultas');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('USACONSULTALIKE', 'SI', '', 'Consultas');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('EXIGECLAVECONSULTALIKEARTICULOS', 'NO', '', 'Consultas');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('SS_BLOQUEOACTIVO', 'NO', '', 'Seguridad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('USAMULTILESMONEDAS', 'SI', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('USAFACTURAPROFORMA', 'NO', '', 'Ventas');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('USACCOSTO', 'SI', '', 'Contabilidad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CFONDO', '16776960', '', 'Apariencia');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CLETRA', '0', '', 'Apariencia');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('MODULOORDENDETRABAJO', 'NO', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('UTILIZARFECHADIA', 'NO', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('THEME', '1', '', 'Apariencia');

INSERT INTO MV_EJERCICIOS (PERIODO, DESCRIPCION, [FECHA DESDE], [FECHA HASTA]) VALUES (2025, 'Ejercicio 2025', '2025-01-01', '2025-12-31 23:59:59');
INSERT INTO MV_EJERCICIOS (PERIODO, DESCRIPCION, [FECHA DESDE], [FECHA HASTA]) VALUES (2026, 'Ejercicio 2026', '2026-01-01', '2026-12-31 23:59:59');
INSERT INTO MV_EJERCICIOS (PERIODO, DESCRIPCION, [FECHA DESDE], [FECHA HASTA]) VALUES
  (2027, 'Ejercicio 2027', '2027-01-01', '2027-12-31 23:59:59'),
  (2028, 'Ejercicio 2028', '2028-01-01', '2028-12-31 23:59:59');

INSERT INTO V_TA_UNIDADNEGOCIO (Codigo, Descripcion) VALUES ('   1', 'Casa Central');
INSERT INTO V_TA_UNIDADNEGOCIO (Codigo, Descripcion) VALUES ('   2', 'Sucursal Norte');

INSERT INTO TA_COMPROBANTES (Codigo, Descripcion, ModificaNumeracion) VALUES (' OPG', 'Orden de Pago', 'False');
INSERT INTO TA_COMPROBANTES (Codigo, Descripcion, ModificaNumeracion) VALUES ('  PG', 'Pago', 'False');

INSERT INTO V_TA_CAJAS (IDCajas, DESCRIPCION) VALUES ('   1', 'Caja Principal');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('   7', 'Banco de Galicia');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('  11', 'Banco de la Nacion Argentina');
INSERT INTO V_TA_BANCOS (IDBanco, DESCRIPCION) VALUES ('  72', 'Banco Santander');
INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion, UnidadNegocio) VALUES ('   1', 'Deposito Central', '   1');

INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION) VALUES ('1', 'Administracion');
INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION) VALUES ('2', 'Comercial');
INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION) VALUES ('21', 'Ventas Mostrador');

-- Chart of accounts: payment means, the firm's bank, withholdings, suppliers, expenses.
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, Titulo) VALUES ('1', '', 'ACTIVO', '', '', 1);
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1.1.01.001', 'CAJA', 'Caja en pesos', 'EF', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1.1.01.002', 'CH3', 'Cheques de terceros en cartera', 'CH', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('1.1.02.001', 'GAL', 'Banco de Galicia cuenta corriente', 'DB', 'BC');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2.1.03.001', 'RGAN', 'Retenciones de Ganancias a depositar', 'RG', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2.1.01.001', 'P001', 'Distribuidora del Litoral S.A.', '', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES ('2.1.01.002', 'P002', 'Papelera Rosario S.R.L.', '', '');
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, USACCOSTOS) VALUES ('2.1.01.003', 'P003', 'Transportes Andinos S.A.', '', '', 1);
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, USACCOSTOS) VALUES ('5.1.01.001', 'GAS', 'Gastos de administracion', '', '', 1);

INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Calle, Numero, Localidad, CPostal, Provincia, Telefono, documento_tipo, NUMERO_DOCUMENTO, IVA, Proveedor)
  VALUES ('2.1.01.001', 'Distribuidora del Litoral S.A.', 'Av. Pellegrini', '1450', 'Rosario', '2000', '  21', '0341-4480000', '  80', '30712345678', '   1', 1);
INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Calle, Numero, Localidad, CPostal, Provincia, Telefono, documento_tipo, NUMERO_DOCUMENTO, IVA, Proveedor)
  VALUES ('2.1.01.002', 'Papelera Rosario S.R.L.', 'Cordoba', '3120', 'Rosario', '2000', '  21', '0341-4370000', '  80', '30698765432', '   1', 1);
INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Calle, Numero, Localidad, CPostal, Provincia, Telefono, documento_tipo, NUMERO_DOCUMENTO, IVA, Proveedor)
  VALUES ('2.1.01.003', 'Transportes Andinos S.A.', 'Ruta 7 Km', '1040', 'Mendoza', '5500', '  13', '0261-4250000', '  80', '30654321987', '   4', 1);

INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2, moneda3, moneda4, moneda5) VALUES ('2025-06-02', 1, 1180.5, 1275.25, 0, 0);

INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'Libreria');
INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('0101', 'Papel');
INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('02', 'Limpieza');

INSERT INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, codigobarra, IDUNIDAD, IdFamilia, PRECIO, CuentaProveedor)
  VALUES ('                      101', 'Resma A4 75 g', '            7790001000017', '  UN', '0101', 6500, '2.1.01.002');
INSERT INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, codigobarra, IDUNIDAD, IdFamilia, PRECIO, CuentaProveedor)
  VALUES ('                      201', 'Lavandina 1 l', '            7790001000024', '  UN', '02', 1200, '2.1.01.001');

INSERT INTO MA_POSICIONES (IDPOSICION, DESCRIPCION) VALUES
  ('01', 'Mercaderias'),
  ('0101', 'Mercaderias gravadas'),
  ('02', 'Servicios');

-- Cost centres under 1 (Administracion) of the demo company.
INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION) VALUES
  ('11', 'Administracion General'),
  ('111', 'Contaduria'),
  ('12', 'Recursos Humanos');

-- Quotes of currencies 1 to 5 around the demo's quote of 2025-06-02.
INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2, moneda3, moneda4, moneda5) VALUES
  ('2025-05-30 00:00:00', 1, 1150.75, 1240.5, 210.3, 0),
  ('2025-06-04 12:30:00', 1, 1195.25, 1290, 215.8, 0);

-- Articles: codes and barcodes right-aligned to 25 characters.
INSERT INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, codigobarra, CODIGOBARRADUN, UD_TTE, CODIGOBARRA1, UMCB1,
                                      CODIGOBARRA3, IDUNIDAD, CodigoArtProveedor, CuentaProveedor, PRECIO) VALUES
  ('                      301', 'Cinta de embalar 48 mm', '            7790002000016', '           17790002000013', '  CJ',
   '            7790002000023', '  PQ', '            7790002000030', '  UN', '                   CE-480', '2.1.01.002',
   950);
INSERT INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, codigobarra, CODIGOBARRA2, UMCB2, CODIGOBARRA4, IDUNIDAD,
                                      CodigoArtProveedor, CuentaProveedor, PRECIO) VALUES
  ('                      302', 'Abrochadora de escritorio', '            7790002000047', '            7790002000054', '  PQ',
   '            7790002000061', '  UN', 'AB.10', '2.1.01.002', 4200);
INSERT INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, codigobarra, IDUNIDAD, PRECIO) VALUES
  ('                      303', 'Queso de maquina por kilo', '            2000000000015', '  KG', 8900),
  ('                      304', 'Yerba mate 1 kg', '             012345678905', '  UN', 3100),
  ('                        5', 'Broches clip x 100', '            7790002000078', '  UN', 700);

-- Purchase price list 2: the suppliers' own codes of the articles.
INSERT INTO V_MA_PRECIOS (IDLISTA, IDARTICULO, IDARTICULOPROVEEDOR, idunidad, TIPOLISTA, PRECIO) VALUES
  ('   2', '                      301', '                   PL-301', '  CJ', 'C', 880),
  ('   2', '                      399', '                   PL-399', '  BL', 'C', 100),
  ('   1', '                      302', '                   PL-302', '  UN', 'V', 4200);

-- The configured VAT rates.
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('PIVA', '21', '', 'Impuestos');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('PIVAREC', '10.5', '', 'Impuestos');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('PIVADIF', '27', '', 'Impuestos');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('PIVADIF1', '2.5', '', 'Impuestos');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('PIVADIF2', '5', '', 'Impuestos');

-- Currencies of the quote dialog.
INSERT INTO TA_MONEDAS (CODIGO, Descripcion) VALUES
  (1, 'Pesos'),
  (2, 'Dolares'),
  (3, 'Euros'),
  (4, 'Reales'),
  (5, 'Guaranies');

-- The payment receipt of letter X prints with the report file liqOPG.
INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('OPG-X', 'liqOPG');

-- ---------------------------------------------------------------------------
-- Payment orders: everything a payment order of the demo company needs, from
-- the window through the save to the printed receipt.

-- The company, as the voucher header prints it.
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES
  ('NOMBRE', 'Comercial del Parana S.A.', '', 'Empresa'),
  ('CUIT', '30-71234567-9', '', 'Empresa'),
  ('CALLE', 'Bv. Oronio', '', 'Empresa'),
  ('NUMERO', '1250', '', 'Empresa'),
  ('LOCALIDAD', 'Rosario', '', 'Empresa'),
  ('CPOSTAL', '2000', '', 'Empresa'),
  ('TELEFONO', '0341-4400000', '', 'Empresa'),
  ('CONDIVA', '1', '', 'Empresa'),
  -- The record type of the accounting entries of a payment order.
  ('TIPOREGFACTURACION', 'OP', '', 'Contabilidad'),
  -- The code prefix of the firm's bank accounts (own cheques, bank debits).
  ('TITULOBANCOS', '1.1.02', '', 'Contabilidad'),
  ('TITULOBANCOSDIFERIDO', '1.1.02', '', 'Contabilidad'),
  -- The levels of the chart's codes (1.1.02.002): chapter, sub-chapter, heading, account.
  ('DIGITOS_CAPITULO', '1', '', 'Contabilidad'),
  ('DIGITOS_SUBCAPITULO', '2', '', 'Contabilidad'),
  ('DIGITOS_RUBRO', '3', '', 'Contabilidad'),
  ('DIGITOS_SUBRUBRO', '4', '', 'Contabilidad'),
  ('DIGITOS_CUENTA', '0', '', 'Contabilidad'),
  ('DIGITOS_SUBCUENTA', '0', '', 'Contabilidad');
INSERT INTO TA_CONDIVA (Codigo, DESCRIPCION) VALUES ('1', 'Responsable Inscripto'), ('4', 'Exento');

-- The operator's own cash box, and the boxes of each business unit.
UPDATE TA_USUARIOS SET IDCAJA = '   1' WHERE NOMBRE = 'mvdemo';
UPDATE V_TA_CAJAS SET UNIDADNEGOCIO = '   1' WHERE IDCajas = '   1';
INSERT INTO V_TA_CAJAS (IDCajas, DESCRIPCION, UNIDADNEGOCIO) VALUES
  ('   2', 'Caja Tesoreria', '   1'),
  ('   3', 'Caja Sucursal Norte', '   2');

-- The receipt book of payment orders, letter X, branch 0001.
INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA, DebeHaber, TALONARIO, Letras, X_SUC_DEFAULT, X_NRO_DESDE, X_NRO_HASTA, X_ULTIMO_NRO)
  VALUES (' OPG', 'Orden de Pago', 'COMPRAS', 'D', 1, 'X', 1, 1, 99999999, 0);

-- Payment means beside cash (CAJA), portfolio cheques (CH3), the bank debit
-- account (GAL) and the income-tax withholding (RGAN): cash in dollars (USD), the
-- firm's own cheques on Banco de la Nacion, and the other withholdings.
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, Moneda) VALUES
  ('1.1.01.003', 'USD', 'Dolares en caja', 'EF', '', '   2'),
  ('1.1.02.002', 'CH1', 'Banco de la Nacion cuenta corriente', 'CH', 'BC', ''),
  ('2.1.03.002', 'RIVA', 'Retenciones de IVA a depositar', 'RI', '', ''),
  ('2.1.03.003', 'RIB', 'Retenciones de Ingresos Brutos a depositar', 'RB', '', ''),
  ('2.1.03.004', 'RSUS', 'Retenciones SUSS a depositar', 'RO', '', '');
-- The other-withholding account RSUS is the social-security (SUSS) one: the
-- receipt prints it under "Retención SUSS".
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CTA_RET_OTRA_2.1.03.004', 'SU', '', 'Impuestos');
INSERT INTO TA_CUENTASIVA (PG_RETIVA, PG_RETGAN, PG_RETIB, CFI_RETPERC, CFI_RETIGAN, CFI_RETIBTOS)
  VALUES ('2.1.03.002', '2.1.03.001', '2.1.03.003', '2.1.03.002', '2.1.03.001', '2.1.03.003');

-- The chequebook of the own cheques: Banco de la Nacion, series A, 1001 to 1100.
INSERT INTO V_TA_CTRL_CHEQUERAS (IdBanco, SERIE, Numero_Desde, Numero_Hasta, CuentaBanco, CuentaBancoDiferido)
  VALUES ('  11', 'A', 1001, 1100, '1.1.02.002', '1.1.02.002');
-- The account at Banco de Galicia (GAL) and its chequebook: the chart's codes
-- carry dots, so a bank account's code does not end in its bank id, and the
-- chequebook is what ties the account to its bank.
INSERT INTO V_TA_CTRL_CHEQUERAS (IdBanco, SERIE, Numero_Desde, Numero_Hasta, CuentaBanco, CuentaBancoDiferido)
  VALUES ('   7', 'B', 1, 500, '1.1.02.001', '1.1.02.001');

-- Two cheques of a customer in the portfolio, received with collection
-- 0001-00000015-X: Banco de Galicia A-5001 and Banco Santander B-7002.
INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista) VALUES
  ('1.3.01.001', 'C001', 'Almacen San Martin', '', '');
INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Calle, Numero, Localidad, CPostal, Provincia, IVA, Cliente)
  VALUES ('1.3.01.001', 'Almacen San Martin', 'San Martin', '820', 'Rosario', '2000', '  21', '   1', 1);
INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, UNegocio, [NUMERO ASIENTO], Cuenta, Secuencia, CABImporte, [DEBE-HABER], Importe,
                         PERIODO, TC, SUCURSAL, NUMERO, LETRA, TIPO_REG, Detalle, Moneda, Cotizacion, IdCajas, cabcuenta,
                         IdBanco, NroComprobanteBancario, Clearing, ChPropio, Vencimiento, CuentaOrigen, FechaSubDiario)
VALUES
  ('2025-05-20', 5, '   1', 1, '1.3.01.001', 1, 235000, 'H', 235000, '2025', '  CB', '0001', '00000015', 'X', 'CB',
   'Cobranza Almacen San Martin', '   1', 1, '   1', '1.3.01.001', NULL, NULL, NULL, NULL, NULL, NULL, '2025-05-20'),
  ('2025-05-20', 5, '   1', 1, '1.1.01.002', 2, 235000, 'D', 150000, '2025', '  CB', '0001', '00000015', 'X', 'CB',
   'Cobranza Almacen San Martin', '   1', 1, '   1', NULL, '   7', 'A-5001', 0, 0, '2025-06-20', '1.3.01.001', '2025-05-20'),
  ('2025-05-20', 5, '   1', 1, '1.1.01.002', 3, 235000, 'D', 85000, '2025', '  CB', '0001', '00000015', 'X', 'CB',
   'Cobranza Almacen San Martin', '   1', 1, '   1', NULL, '  72', 'B-7002', 0, 0, '2025-07-05', '1.3.01.001', '2025-05-20');

-- Transportes Andinos' account splits over two cost centres, and the operator
-- confirms the split in the cost-centre window.
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES
  ('2.1.01.003', '1', 70, 0),
  ('2.1.01.003', '2', 30, 0);

-- Receipts of payment orders, letter X, on every workstation: one copy on the
-- screen. A workstation of its own may print or write a PDF instead
-- (DestinoDefault 'Impresora' or 'E-M@ail').
INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, Impresora, CantCopias, CantLineas, DestinoDefault)
  VALUES (' OPG', 'X', NULL, '', '1', '', 'Pantalla');
