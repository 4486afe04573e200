-- A small sample company for the demo database, in the suite's T-SQL
-- (run through the ADO stand-in by "mvpagos-db sql").

INSERT INTO TA_USUARIOS (NOMBRE, Administrador, UNegocio, verproforma, GRUPO) VALUES ('mvdemo', 1, '   1', 0, '');

INSERT INTO TA_MENU (Clave, Proceso, Nombre) VALUES ('PAG01', 'MvPagos', 'Ordenes de Pago');
INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('mvdemo', 'PAG01');

INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CANTIDADDECIMALES', '2', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('CONDIVAEMPRESA', '1', '', 'General');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('PERIODO', '2025', '', 'Contabilidad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('SS_CONFIDENCIALIDAD', 'NO', '', 'Seguridad');
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('TITULOPROVEEDORES', 'Proveedores', '', 'General');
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
