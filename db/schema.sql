-- Schema of the embedded database: the suite tables and views that the program
-- reads and writes, in SQLite's dialect with the server's declared types.
-- Conventions (the engine relies on them):
--   * every text column carries COLLATE CI_AS, the server's case-insensitive collation;
--   * a declared text width is enforced by an unnamed check written exactly
--     CHECK (length(<column>) <= <width>), reported as native error 8152;
--   * identity columns are INTEGER PRIMARY KEY AUTOINCREMENT;
--   * keys are named constraints (PK_..., UQ_...), as the server reports them;
--   * dates are stored as ISO text "yyyy-MM-dd HH:mm:ss" in datetime columns.

-- Users, configuration, access log and error table -------------------------

CREATE TABLE TA_USUARIOS (
  NOMBRE varchar(50) NOT NULL COLLATE CI_AS CHECK (length(NOMBRE) <= 50),
  Administrador int NOT NULL DEFAULT 0,
  UNegocio varchar(4) COLLATE CI_AS CHECK (length(UNegocio) <= 4),
  verproforma bit NOT NULL DEFAULT 0,
  GRUPO varchar(20) COLLATE CI_AS CHECK (length(GRUPO) <= 20),
  IDCAJA varchar(4) COLLATE CI_AS CHECK (length(IDCAJA) <= 4),
  sucot varchar(4) COLLATE CI_AS CHECK (length(sucot) <= 4),
  letot varchar(1) COLLATE CI_AS CHECK (length(letot) <= 1),
  CONSTRAINT PK_TA_USUARIOS PRIMARY KEY (NOMBRE)
);

CREATE TABLE TA_CONFIGURACION (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CLAVE varchar(100) NOT NULL COLLATE CI_AS CHECK (length(CLAVE) <= 100),
  VALOR varchar(255) COLLATE CI_AS CHECK (length(VALOR) <= 255),
  valoraux varchar(255) COLLATE CI_AS CHECK (length(valoraux) <= 255),
  Grupo varchar(50) COLLATE CI_AS CHECK (length(Grupo) <= 50),
  PoliticaNegocio bit NOT NULL DEFAULT 0,
  Descripcion varchar(255) COLLATE CI_AS CHECK (length(Descripcion) <= 255)
);
CREATE INDEX IX_TA_CONFIGURACION_CLAVE ON TA_CONFIGURACION (CLAVE);

CREATE TABLE TA_MENU (
  Clave varchar(20) NOT NULL COLLATE CI_AS CHECK (length(Clave) <= 20),
  Proceso varchar(100) COLLATE CI_AS CHECK (length(Proceso) <= 100),
  Nombre varchar(100) COLLATE CI_AS CHECK (length(Nombre) <= 100),
  CONSTRAINT PK_TA_MENU PRIMARY KEY (Clave)
);

CREATE TABLE TA_TAREAS (
  USUARIO varchar(50) NOT NULL COLLATE CI_AS CHECK (length(USUARIO) <= 50),
  TAREA varchar(20) NOT NULL COLLATE CI_AS CHECK (length(TAREA) <= 20),
  CONSTRAINT PK_TA_TAREAS PRIMARY KEY (USUARIO, TAREA)
);

CREATE TABLE Control_Acceso (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Maquina varchar(50) COLLATE CI_AS CHECK (length(Maquina) <= 50),
  Usuario varchar(50) COLLATE CI_AS CHECK (length(Usuario) <= 50),
  Formulario varchar(50) COLLATE CI_AS CHECK (length(Formulario) <= 50),
  Tarea varchar(100) COLLATE CI_AS CHECK (length(Tarea) <= 100),
  Ingreso datetime,
  NombreUsuario varchar(50) COLLATE CI_AS CHECK (length(NombreUsuario) <= 50)
);

CREATE TABLE AUX_ERR (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Proceso varchar(50) COLLATE CI_AS CHECK (length(Proceso) <= 50),
  fecha datetime,
  Error int,
  Descripcion varchar(250) COLLATE CI_AS CHECK (length(Descripcion) <= 250),
  SQL text COLLATE CI_AS,
  pc varchar(50) COLLATE CI_AS CHECK (length(pc) <= 50),
  Usuario varchar(50) COLLATE CI_AS CHECK (length(Usuario) <= 50)
);

-- Periods, business units, voucher types -----------------------------------

CREATE TABLE MV_EJERCICIOS (
  PERIODO int NOT NULL,
  DESCRIPCION varchar(50) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 50),
  [FECHA DESDE] datetime NOT NULL,
  [FECHA HASTA] datetime NOT NULL,
  CONSTRAINT PK_MV_EJERCICIOS PRIMARY KEY (PERIODO)
);

CREATE TABLE V_TA_UNIDADNEGOCIO (
  Codigo varchar(4) NOT NULL COLLATE CI_AS CHECK (length(Codigo) <= 4),
  Descripcion varchar(50) COLLATE CI_AS CHECK (length(Descripcion) <= 50),
  razon_social varchar(100) COLLATE CI_AS CHECK (length(razon_social) <= 100),
  CUIT varchar(13) COLLATE CI_AS CHECK (length(CUIT) <= 13),
  PDV varchar(4) COLLATE CI_AS CHECK (length(PDV) <= 4),
  usaefc bit NOT NULL DEFAULT 0,
  ruta_reporte varchar(255) COLLATE CI_AS CHECK (length(ruta_reporte) <= 255),
  CONSTRAINT PK_V_TA_UNIDADNEGOCIO PRIMARY KEY (Codigo)
);

CREATE TABLE TA_COMPROBANTES (
  Codigo varchar(4) NOT NULL COLLATE CI_AS CHECK (length(Codigo) <= 4),
  Descripcion varchar(50) COLLATE CI_AS CHECK (length(Descripcion) <= 50),
  ModificaNumeracion varchar(10) COLLATE CI_AS CHECK (length(ModificaNumeracion) <= 10),
  TALONARIO int NOT NULL DEFAULT 0,
  SISTEMA varchar(20) COLLATE CI_AS CHECK (length(SISTEMA) <= 20),
  A_SUC_DEFAULT int,
  A_ULTIMO_NRO int,
  B_SUC_DEFAULT int,
  B_ULTIMO_NRO int,
  C_SUC_DEFAULT int,
  C_ULTIMO_NRO int,
  E_SUC_DEFAULT int,
  E_ULTIMO_NRO int,
  R_SUC_DEFAULT int,
  R_ULTIMO_NRO int,
  X_SUC_DEFAULT int,
  X_ULTIMO_NRO int,
  M_SUC_DEFAULT int,
  M_ULTIMO_NRO int,
  fechahora_modificacion datetime,
  CONSTRAINT PK_TA_COMPROBANTES PRIMARY KEY (Codigo)
);
CREATE VIEW VT_TA_Cpte AS SELECT * FROM TA_COMPROBANTES;

-- Accounts -----------------------------------------------------------------

CREATE TABLE MA_CUENTAS (
  Codigo varchar(20) NOT NULL COLLATE CI_AS CHECK (length(Codigo) <= 20),
  CodigoOpcional varchar(20) COLLATE CI_AS CHECK (length(CodigoOpcional) <= 20),
  Descripcion varchar(100) COLLATE CI_AS CHECK (length(Descripcion) <= 100),
  MedioDePago varchar(2) COLLATE CI_AS CHECK (length(MedioDePago) <= 2),
  TipoVista varchar(2) COLLATE CI_AS CHECK (length(TipoVista) <= 2),
  Titulo bit NOT NULL DEFAULT 0,
  BLOQUEO bit NOT NULL DEFAULT 0,
  Moneda varchar(4) COLLATE CI_AS CHECK (length(Moneda) <= 4),
  CC_DIST varchar(10) COLLATE CI_AS CHECK (length(CC_DIST) <= 10),
  USACCOSTOS bit NOT NULL DEFAULT 0,
  Confidencial bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_MA_CUENTAS PRIMARY KEY (Codigo)
);
CREATE INDEX IX_MA_CUENTAS_CodigoOpcional ON MA_CUENTAS (CodigoOpcional);

-- Accounts reserved for groups of users.
CREATE TABLE MA_CUENTAS_USUARIOS (
  CUENTA varchar(20) NOT NULL COLLATE CI_AS CHECK (length(CUENTA) <= 20),
  GRUPOUSER varchar(20) NOT NULL COLLATE CI_AS CHECK (length(GRUPOUSER) <= 20),
  CONSTRAINT PK_MA_CUENTAS_USUARIOS PRIMARY KEY (CUENTA, GRUPOUSER)
);

-- Additional data of the accounts that are suppliers or customers.
CREATE TABLE MA_CUENTASADIC (
  Codigo varchar(20) NOT NULL COLLATE CI_AS CHECK (length(Codigo) <= 20),
  RAZON_SOCIAL varchar(100) COLLATE CI_AS CHECK (length(RAZON_SOCIAL) <= 100),
  Calle varchar(50) COLLATE CI_AS CHECK (length(Calle) <= 50),
  Numero varchar(10) COLLATE CI_AS CHECK (length(Numero) <= 10),
  Localidad varchar(50) COLLATE CI_AS CHECK (length(Localidad) <= 50),
  CPostal varchar(10) COLLATE CI_AS CHECK (length(CPostal) <= 10),
  Provincia varchar(4) COLLATE CI_AS CHECK (length(Provincia) <= 4),
  Telefono varchar(50) COLLATE CI_AS CHECK (length(Telefono) <= 50),
  documento_tipo varchar(4) COLLATE CI_AS CHECK (length(documento_tipo) <= 4),
  NUMERO_DOCUMENTO varchar(13) COLLATE CI_AS CHECK (length(NUMERO_DOCUMENTO) <= 13),
  IVA varchar(4) COLLATE CI_AS CHECK (length(IVA) <= 4),
  CONTACTO varchar(50) COLLATE CI_AS CHECK (length(CONTACTO) <= 50),
  Proveedor bit NOT NULL DEFAULT 0,
  Cliente bit NOT NULL DEFAULT 0,
  Dada_De_Baja bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_MA_CUENTASADIC PRIMARY KEY (Codigo)
);
CREATE INDEX IX_MA_CUENTASADIC_RAZON_SOCIAL ON MA_CUENTASADIC (RAZON_SOCIAL);

CREATE VIEW VT_PROVEEDORES AS SELECT * FROM MA_CUENTASADIC WHERE Proveedor = 1;
CREATE VIEW VT_CLIENTES AS SELECT * FROM MA_CUENTASADIC WHERE Cliente = 1;

CREATE TABLE MA_CONTACTOS (
  idContacto INTEGER PRIMARY KEY AUTOINCREMENT,
  Nombre_y_Apellido varchar(100) COLLATE CI_AS CHECK (length(Nombre_y_Apellido) <= 100),
  Domicilio varchar(100) COLLATE CI_AS CHECK (length(Domicilio) <= 100),
  Localidad varchar(50) COLLATE CI_AS CHECK (length(Localidad) <= 50),
  Telefono varchar(50) COLLATE CI_AS CHECK (length(Telefono) <= 50)
);

CREATE TABLE MA_DESTINATARIOS (
  Cliente varchar(4) NOT NULL COLLATE CI_AS CHECK (length(Cliente) <= 4),
  Codigo varchar(16) NOT NULL COLLATE CI_AS CHECK (length(Codigo) <= 16),
  Sucursal varchar(6) NOT NULL COLLATE CI_AS CHECK (length(Sucursal) <= 6),
  Nombre varchar(100) COLLATE CI_AS CHECK (length(Nombre) <= 100),
  Domicilio varchar(100) COLLATE CI_AS CHECK (length(Domicilio) <= 100),
  CONSTRAINT PK_MA_DESTINATARIOS PRIMARY KEY (Cliente, Codigo, Sucursal)
);

-- Currency quotes of a day: the rates of currencies 1 to 5.
CREATE TABLE ta_cotizacion (
  fecha_hora datetime NOT NULL,
  Moneda1 money,
  moneda2 money,
  moneda3 money,
  moneda4 money,
  moneda5 money,
  CONSTRAINT PK_ta_cotizacion PRIMARY KEY (fecha_hora)
);

-- Articles, prices, families ------------------------------------------------

CREATE TABLE V_MA_ARTICULOS (
  IDARTICULO varchar(25) NOT NULL COLLATE CI_AS CHECK (length(IDARTICULO) <= 25),
  Descripcion varchar(100) COLLATE CI_AS CHECK (length(Descripcion) <= 100),
  codigobarra varchar(25) COLLATE CI_AS CHECK (length(codigobarra) <= 25),
  CODIGOBARRADUN varchar(25) COLLATE CI_AS CHECK (length(CODIGOBARRADUN) <= 25),
  CODIGOBARRA1 varchar(25) COLLATE CI_AS CHECK (length(CODIGOBARRA1) <= 25),
  CODIGOBARRA2 varchar(25) COLLATE CI_AS CHECK (length(CODIGOBARRA2) <= 25),
  CODIGOBARRA3 varchar(25) COLLATE CI_AS CHECK (length(CODIGOBARRA3) <= 25),
  CODIGOBARRA4 varchar(25) COLLATE CI_AS CHECK (length(CODIGOBARRA4) <= 25),
  IDUNIDAD varchar(4) COLLATE CI_AS CHECK (length(IDUNIDAD) <= 4),
  UD_TTE varchar(4) COLLATE CI_AS CHECK (length(UD_TTE) <= 4),
  UMCB1 varchar(4) COLLATE CI_AS CHECK (length(UMCB1) <= 4),
  UMCB2 varchar(4) COLLATE CI_AS CHECK (length(UMCB2) <= 4),
  UMCB3 varchar(4) COLLATE CI_AS CHECK (length(UMCB3) <= 4),
  UMCB4 varchar(4) COLLATE CI_AS CHECK (length(UMCB4) <= 4),
  CodigoArtProveedor varchar(25) COLLATE CI_AS CHECK (length(CodigoArtProveedor) <= 25),
  CuentaProveedor varchar(20) COLLATE CI_AS CHECK (length(CuentaProveedor) <= 20),
  IdFamilia varchar(10) COLLATE CI_AS CHECK (length(IdFamilia) <= 10),
  PRECIO money,
  RutaImagen varchar(255) COLLATE CI_AS CHECK (length(RutaImagen) <= 255),
  SUSPENDIDO bit NOT NULL DEFAULT 0,
  Pesable bit NOT NULL DEFAULT 0,
  talledefault varchar(10) COLLATE CI_AS CHECK (length(talledefault) <= 10),
  idTipo varchar(4) COLLATE CI_AS CHECK (length(idTipo) <= 4),
  idRubro varchar(4) COLLATE CI_AS CHECK (length(idRubro) <= 4),
  UsaSerie bit NOT NULL DEFAULT 0,
  UsaLote bit NOT NULL DEFAULT 0,
  Exento bit NOT NULL DEFAULT 0,
  fhultimocosto datetime,
  fhalta datetime,
  Costo money,
  PRECIO1 money,
  PRECIO2 money,
  PRECIO3 money,
  PRECIO4 money,
  PRECIO5 money,
  TasaIVA money,
  DESDETRIGGER varchar(1) COLLATE CI_AS CHECK (length(DESDETRIGGER) <= 1),
  id int,
  CONSTRAINT PK_V_MA_ARTICULOS PRIMARY KEY (IDARTICULO)
);
CREATE INDEX IX_V_MA_ARTICULOS_codigobarra ON V_MA_ARTICULOS (codigobarra);
CREATE INDEX IX_V_MA_ARTICULOS_Descripcion ON V_MA_ARTICULOS (Descripcion);
CREATE VIEW VT_MA_ARTICULOS AS SELECT * FROM V_MA_ARTICULOS;

CREATE TABLE V_MA_PRECIOS (
  IDLISTA varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IDLISTA) <= 4),
  IDARTICULO varchar(25) NOT NULL COLLATE CI_AS CHECK (length(IDARTICULO) <= 25),
  IDARTICULOPROVEEDOR varchar(25) COLLATE CI_AS CHECK (length(IDARTICULOPROVEEDOR) <= 25),
  idunidad varchar(4) COLLATE CI_AS CHECK (length(idunidad) <= 4),
  TIPOLISTA varchar(1) COLLATE CI_AS CHECK (length(TIPOLISTA) <= 1),
  PRECIO money,
  Nombre varchar(100) COLLATE CI_AS CHECK (length(Nombre) <= 100),
  DESCRIPCIONARTICULO varchar(150) COLLATE CI_AS CHECK (length(DESCRIPCIONARTICULO) <= 150),
  RUBRO varchar(4) COLLATE CI_AS CHECK (length(RUBRO) <= 4),
  IDMONEDA varchar(4) COLLATE CI_AS CHECK (length(IDMONEDA) <= 4),
  ConIVA bit NOT NULL DEFAULT 0,
  COSTO money,
  PRECIO1 money,
  PRECIO2 money,
  PRECIO3 money,
  PRECIO4 money,
  PRECIO5 money,
  CONSTRAINT PK_V_MA_PRECIOS PRIMARY KEY (IDLISTA, IDARTICULO)
);

CREATE TABLE V_TA_FAMILIAS (
  IdFamilia varchar(10) NOT NULL COLLATE CI_AS CHECK (length(IdFamilia) <= 10),
  Descripcion varchar(100) COLLATE CI_AS CHECK (length(Descripcion) <= 100),
  CONSTRAINT PK_V_TA_FAMILIAS PRIMARY KEY (IdFamilia)
);

CREATE TABLE V_MV_FALTANTES (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FechaHora datetime,
  IdArticulo varchar(25) COLLATE CI_AS CHECK (length(IdArticulo) <= 25),
  Descripcion varchar(100) COLLATE CI_AS CHECK (length(Descripcion) <= 100),
  Usuario varchar(50) COLLATE CI_AS CHECK (length(Usuario) <= 50)
);

-- Cost centres, depots, cash boxes, banks, staff -----------------------------

CREATE TABLE TA_CCOSTO (
  Codigo varchar(10) NOT NULL COLLATE CI_AS CHECK (length(Codigo) <= 10),
  DESCRIPCION varchar(100) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 100),
  Titulo bit DEFAULT 0,
  CONSTRAINT PK_TA_CCOSTO PRIMARY KEY (Codigo)
);

CREATE TABLE V_TA_DEPOSITO (
  IdDeposito varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IdDeposito) <= 4),
  Descripcion varchar(50) COLLATE CI_AS CHECK (length(Descripcion) <= 50),
  UnidadNegocio varchar(4) COLLATE CI_AS CHECK (length(UnidadNegocio) <= 4),
  CONSTRAINT PK_V_TA_DEPOSITO PRIMARY KEY (IdDeposito)
);

CREATE TABLE V_TA_CAJAS (
  IDCajas varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IDCajas) <= 4),
  DESCRIPCION varchar(50) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 50),
  UNIDADNEGOCIO varchar(4) COLLATE CI_AS CHECK (length(UNIDADNEGOCIO) <= 4),
  CONSTRAINT PK_V_TA_CAJAS PRIMARY KEY (IDCajas)
);

CREATE TABLE V_TA_BANCOS (
  IDBanco varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IDBanco) <= 4),
  DESCRIPCION varchar(50) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 50),
  CONSTRAINT PK_V_TA_BANCOS PRIMARY KEY (IDBanco)
);

CREATE TABLE V_TA_VENDEDORES (
  IDVENDEDOR varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IDVENDEDOR) <= 4),
  NOMBRE varchar(50) COLLATE CI_AS CHECK (length(NOMBRE) <= 50),
  CONSTRAINT PK_V_TA_VENDEDORES PRIMARY KEY (IDVENDEDOR)
);

CREATE TABLE V_TA_TECNICOS (
  IDTECNICO varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IDTECNICO) <= 4),
  NOMBRE varchar(50) COLLATE CI_AS CHECK (length(NOMBRE) <= 50),
  CONSTRAINT PK_V_TA_TECNICOS PRIMARY KEY (IDTECNICO)
);

CREATE TABLE V_TA_Tareas (
  IdTarea varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IdTarea) <= 4),
  Descripcion varchar(50) COLLATE CI_AS CHECK (length(Descripcion) <= 50),
  CONSTRAINT PK_V_TA_Tareas PRIMARY KEY (IdTarea)
);

CREATE TABLE V_MA_MANTENIMIENTOS (
  CODIGO varchar(10) NOT NULL COLLATE CI_AS CHECK (length(CODIGO) <= 10),
  DESCRIPCION varchar(100) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 100),
  CONSTRAINT PK_V_MA_MANTENIMIENTOS PRIMARY KEY (CODIGO)
);

CREATE TABLE V_MA_EMAIL (
  Evento varchar(50) NOT NULL COLLATE CI_AS CHECK (length(Evento) <= 50),
  Descripcion varchar(100) COLLATE CI_AS CHECK (length(Descripcion) <= 100),
  CONSTRAINT PK_V_MA_EMAIL PRIMARY KEY (Evento)
);

-- Accounting entries and vouchers -------------------------------------------

CREATE TABLE MV_ASIENTOS (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Fecha datetime,
  MES_OPERATIVO int,
  UNegocio varchar(4) COLLATE CI_AS CHECK (length(UNegocio) <= 4),
  [NUMERO ASIENTO] int,
  Cuenta varchar(20) COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  Secuencia int,
  CABImporte money,
  [DEBE-HABER] varchar(1) COLLATE CI_AS CHECK (length([DEBE-HABER]) <= 1),
  Importe money,
  PERIODO varchar(10) COLLATE CI_AS CHECK (length(PERIODO) <= 10),
  TC varchar(4) COLLATE CI_AS CHECK (length(TC) <= 4),
  SUCURSAL varchar(4) COLLATE CI_AS CHECK (length(SUCURSAL) <= 4),
  NUMERO varchar(8) COLLATE CI_AS CHECK (length(NUMERO) <= 8),
  LETRA varchar(1) COLLATE CI_AS CHECK (length(LETRA) <= 1),
  TIPO_REG varchar(4) COLLATE CI_AS CHECK (length(TIPO_REG) <= 4),
  Detalle varchar(255) COLLATE CI_AS CHECK (length(Detalle) <= 255),
  Moneda varchar(4) COLLATE CI_AS CHECK (length(Moneda) <= 4),
  Cotizacion money,
  IdCajas varchar(4) COLLATE CI_AS CHECK (length(IdCajas) <= 4),
  cabcuenta varchar(20) COLLATE CI_AS CHECK (length(cabcuenta) <= 20),
  CabNombre varchar(100) COLLATE CI_AS CHECK (length(CabNombre) <= 100),
  CabCUIT varchar(13) COLLATE CI_AS CHECK (length(CabCUIT) <= 13),
  CabCondIVA varchar(4) COLLATE CI_AS CHECK (length(CabCondIVA) <= 4),
  IdBanco varchar(4) COLLATE CI_AS CHECK (length(IdBanco) <= 4),
  NroComprobanteBancario varchar(30) COLLATE CI_AS CHECK (length(NroComprobanteBancario) <= 30),
  Clearing int,
  ChPropio int,
  Vencimiento datetime,
  CuentaOrigen varchar(20) COLLATE CI_AS CHECK (length(CuentaOrigen) <= 20),
  CuentaDestino varchar(20) COLLATE CI_AS CHECK (length(CuentaDestino) <= 20),
  FechaSubDiario datetime,
  USUARIO_LOGEADO varchar(50) COLLATE CI_AS CHECK (length(USUARIO_LOGEADO) <= 50),
  tj_observaciones varchar(255) COLLATE CI_AS CHECK (length(tj_observaciones) <= 255),
  TJ_NroCupon varchar(30) COLLATE CI_AS CHECK (length(TJ_NroCupon) <= 30),
  TJ_NroSocio varchar(30) COLLATE CI_AS CHECK (length(TJ_NroSocio) <= 30),
  TJ_cuotas int
);
CREATE INDEX IX_MV_ASIENTOS_Comprobante ON MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA);
-- Reads that compare the trimmed type (which no index on TC serves), as the
-- suite's other programs write them: branch, letter and number find a
-- voucher's lines and the highest number of a branch and letter. This
-- program's voucher-number reads name every written form of the type and go
-- through an index, bounded by the receipt book's range.
CREATE INDEX IX_MV_ASIENTOS_Sucursal ON MV_ASIENTOS (SUCURSAL, LETRA, NUMERO);
CREATE INDEX IX_MV_ASIENTOS_Numero ON MV_ASIENTOS (PERIODO, MES_OPERATIVO, TIPO_REG, [NUMERO ASIENTO]);
-- The numbers that a voucher type's lines hold in a branch and letter, read as
-- numbers whatever width they were written in ('2' or '00000002'), in a range
-- of a receipt book. The program reads them as ABS(NUMERO), which the engine
-- sends as this key's abs(NUMERO).
CREATE INDEX IX_MV_ASIENTOS_NumeroComprobante ON MV_ASIENTOS (TC, SUCURSAL, LETRA, abs(NUMERO), NUMERO);
-- A cheque's lines by its bank and number, and account: the portfolio of
-- third-party cheques (V_ChequesEnCartera) finds a cheque, and the line that
-- took it out, through it.
CREATE INDEX IX_MV_ASIENTOS_Cheque ON MV_ASIENTOS (IdBanco, NroComprobanteBancario, Cuenta);

CREATE TABLE V_MV_CPTE (
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  IDCOMPROBANTE varchar(13) NOT NULL COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13),
  IDCOMPLEMENTO int NOT NULL DEFAULT 0,
  Fecha datetime,
  FechaEstInicio datetime,
  Cuenta varchar(20) COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  Nombre varchar(100) COLLATE CI_AS CHECK (length(Nombre) <= 100),
  DOMICILIO varchar(50) COLLATE CI_AS CHECK (length(DOMICILIO) <= 50),
  Localidad varchar(50) COLLATE CI_AS CHECK (length(Localidad) <= 50),
  CodigoPostal varchar(7) COLLATE CI_AS CHECK (length(CodigoPostal) <= 7),
  IDPROVINCIA varchar(4) COLLATE CI_AS CHECK (length(IDPROVINCIA) <= 4),
  TELEFONO varchar(50) COLLATE CI_AS CHECK (length(TELEFONO) <= 50),
  DOCUMENTOTIPO varchar(4) COLLATE CI_AS CHECK (length(DOCUMENTOTIPO) <= 4),
  DOCUMENTONUMERO varchar(13) COLLATE CI_AS CHECK (length(DOCUMENTONUMERO) <= 13),
  CondicionIva varchar(4) COLLATE CI_AS CHECK (length(CondicionIva) <= 4),
  COMENTARIOS varchar(255) COLLATE CI_AS CHECK (length(COMENTARIOS) <= 255),
  TCOrigen varchar(4) COLLATE CI_AS CHECK (length(TCOrigen) <= 4),
  ComprobanteOrigen varchar(13) COLLATE CI_AS CHECK (length(ComprobanteOrigen) <= 13),
  Finalizada bit NOT NULL DEFAULT 0,
  Anulada bit NOT NULL DEFAULT 0,
  Importe money,
  UNegocio varchar(4) COLLATE CI_AS CHECK (length(UNegocio) <= 4),
  transporte varchar(50) COLLATE CI_AS CHECK (length(transporte) <= 50),
  IdVendedor varchar(4) COLLATE CI_AS CHECK (length(IdVendedor) <= 4),
  RetGan_Importe money,
  RetIVA_importe money,
  RETIBR_Importe money,
  ImpDescuento1 money,
  retsuss_importe money,
  CONSTRAINT PK_V_MV_CPTE PRIMARY KEY (TC, IDCOMPROBANTE, IDCOMPLEMENTO)
);

CREATE TABLE V_MV_CpteAcciones (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TC varchar(4) COLLATE CI_AS CHECK (length(TC) <= 4),
  IdComprobante varchar(13) COLLATE CI_AS CHECK (length(IdComprobante) <= 13),
  IdComplemento int,
  Tipo_accion varchar(1) COLLATE CI_AS CHECK (length(Tipo_accion) <= 1),
  FECHAHORA datetime,
  Usuario varchar(50) COLLATE CI_AS CHECK (length(Usuario) <= 50),
  PC varchar(50) COLLATE CI_AS CHECK (length(PC) <= 50),
  SYSTEMUSER varchar(50) COLLATE CI_AS CHECK (length(SYSTEMUSER) <= 50)
);

-- Account diaries of the accounting module (confidential, like the entries).
CREATE TABLE AC_CUENTASDIARIO (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Cuenta varchar(20) COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  Fecha datetime,
  Importe money
);

CREATE TABLE AC_CUENTASDIARIO_CCOSTO (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Cuenta varchar(20) COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  CCosto varchar(10) COLLATE CI_AS CHECK (length(CCosto) <= 10),
  Fecha datetime,
  Importe money
);

-- Restricted views for users who are not administrators: confidential accounts
-- and what is booked on them are left out.
CREATE VIEW SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS WHERE Confidencial = 0;
CREATE VIEW SS_MV_ASIENTOS AS
  SELECT * FROM MV_ASIENTOS WHERE Cuenta NOT IN (SELECT Codigo FROM MA_CUENTAS WHERE Confidencial = 1);
CREATE VIEW SS_V_TA_DEPOSITO AS SELECT * FROM V_TA_DEPOSITO;
CREATE VIEW SS_V_TA_FAMILIAS AS SELECT * FROM V_TA_FAMILIAS;
CREATE VIEW SS_V_TA_CAJAS AS SELECT * FROM V_TA_CAJAS;
CREATE VIEW SS_AC_CUENTASDIARIO AS
  SELECT * FROM AC_CUENTASDIARIO WHERE Cuenta NOT IN (SELECT Codigo FROM MA_CUENTAS WHERE Confidencial = 1);
CREATE VIEW SS_AC_CUENTAS_DIARIO_CCOSTO AS
  SELECT * FROM AC_CUENTASDIARIO_CCOSTO WHERE Cuenta NOT IN (SELECT Codigo FROM MA_CUENTAS WHERE Confidencial = 1);

-- Stock of each article by depot (read by the article lookups and their stock colours).
CREATE TABLE STK_MA_ARTICULOS (
  IDARTICULO varchar(25) NOT NULL COLLATE CI_AS CHECK (length(IDARTICULO) <= 25),
  Descripcion varchar(100) COLLATE CI_AS CHECK (length(Descripcion) <= 100),
  Deposito varchar(4) NOT NULL COLLATE CI_AS CHECK (length(Deposito) <= 4),
  Stock money,
  PuntoPedido money,
  CONSTRAINT PK_STK_MA_ARTICULOS PRIMARY KEY (IDARTICULO, Deposito)
);

-- Positions (a tree of codes by prefix).
CREATE TABLE MA_POSICIONES (
  IDPOSICION varchar(10) NOT NULL COLLATE CI_AS CHECK (length(IDPOSICION) <= 10),
  DESCRIPCION varchar(100) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 100),
  CONSTRAINT PK_MA_POSICIONES PRIMARY KEY (IDPOSICION)
);

-- Payment means: chequebooks, cheques, tax accounts and the purchases ledger
-- views read by the payment-means procedures.

-- The firm's enabled chequebooks: bank (right-aligned in 4), series, range of
-- cheque numbers and the accounts of ordinary and deferred cheques.
CREATE TABLE V_TA_CTRL_CHEQUERAS (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  IdBanco varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IdBanco) <= 4),
  SERIE varchar(10) COLLATE CI_AS CHECK (length(SERIE) <= 10),
  Numero_Desde int NOT NULL DEFAULT 0,
  Numero_Hasta int NOT NULL DEFAULT 0,
  CuentaBanco varchar(20) COLLATE CI_AS CHECK (length(CuentaBanco) <= 20),
  CuentaBancoDiferido varchar(20) COLLATE CI_AS CHECK (length(CuentaBancoDiferido) <= 20)
);
CREATE INDEX IX_V_TA_CTRL_CHEQUERAS_Banco ON V_TA_CTRL_CHEQUERAS (IdBanco, SERIE);

-- Cheques received from others that entered the portfolio (a debit line of a
-- cheque account that is not an own cheque) and have not left it (no credit
-- line of the same account, bank and number).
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

-- Own cheques already issued: entry lines of own cheques. The engine indexes
-- them by a key of their text as well (an index and a view that it adds itself:
-- src/platform/sqlite/sqlite_schema_upgrade.h).
CREATE VIEW V_ChequesFirmados AS
  SELECT Cuenta AS CUENTA, NroComprobanteBancario, IdBanco, Importe, Vencimiento, TC, SUCURSAL, NUMERO, LETRA
  FROM MV_ASIENTOS
  WHERE COALESCE(ChPropio, 0) <> 0 AND COALESCE(NroComprobanteBancario, '') <> '';

-- The firm's tax-account settings (only the first row is read).
CREATE TABLE TA_CUENTASIVA (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CB_RETIVA varchar(20) COLLATE CI_AS CHECK (length(CB_RETIVA) <= 20),
  CB_RETGAN varchar(20) COLLATE CI_AS CHECK (length(CB_RETGAN) <= 20),
  CB_RETIB varchar(20) COLLATE CI_AS CHECK (length(CB_RETIB) <= 20),
  CB_DESCUENTO varchar(20) COLLATE CI_AS CHECK (length(CB_DESCUENTO) <= 20),
  PG_RETIVA varchar(20) COLLATE CI_AS CHECK (length(PG_RETIVA) <= 20),
  PG_RETGAN varchar(20) COLLATE CI_AS CHECK (length(PG_RETGAN) <= 20),
  PG_RETIB varchar(20) COLLATE CI_AS CHECK (length(PG_RETIB) <= 20),
  PG_DESCUENTO varchar(20) COLLATE CI_AS CHECK (length(PG_DESCUENTO) <= 20),
  CFI_RETPERC varchar(20) COLLATE CI_AS CHECK (length(CFI_RETPERC) <= 20),
  CFI_RETIGAN varchar(20) COLLATE CI_AS CHECK (length(CFI_RETIGAN) <= 20),
  CFI_RETIBTOS varchar(20) COLLATE CI_AS CHECK (length(CFI_RETIBTOS) <= 20)
);

-- Voucher types of the systems (receipt books); the columns read by the
-- purchases balance. The receipt-book columns belong to the numbering tables.
CREATE TABLE V_TA_CPTE (
  CODIGO varchar(4) NOT NULL COLLATE CI_AS CHECK (length(CODIGO) <= 4),
  DESCRIPCION varchar(50) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 50),
  SISTEMA varchar(20) COLLATE CI_AS CHECK (length(SISTEMA) <= 20),
  DebeHaber varchar(1) COLLATE CI_AS CHECK (length(DebeHaber) <= 1),
  TALONARIO int NOT NULL DEFAULT 0,
  Externo bit,
  Modificanumeracion bit NOT NULL DEFAULT 0,
  Letras varchar(20) COLLATE CI_AS CHECK (length(Letras) <= 20),
  UNEGOCIO varchar(4) COLLATE CI_AS CHECK (length(UNEGOCIO) <= 4),
  fechahora_modificacion datetime,
  A_SUC_DEFAULT int,
  A_NRO_DESDE int,
  A_NRO_HASTA int,
  A_ULTIMO_NRO int,
  VenceA datetime,
  B_SUC_DEFAULT int,
  B_NRO_DESDE int,
  B_NRO_HASTA int,
  B_ULTIMO_NRO int,
  VenceB datetime,
  C_SUC_DEFAULT int,
  C_NRO_DESDE int,
  C_NRO_HASTA int,
  C_ULTIMO_NRO int,
  VenceC datetime,
  E_SUC_DEFAULT int,
  E_NRO_DESDE int,
  E_NRO_HASTA int,
  E_ULTIMO_NRO int,
  VenceE datetime,
  R_SUC_DEFAULT int,
  R_NRO_DESDE int,
  R_NRO_HASTA int,
  R_ULTIMO_NRO int,
  VenceR datetime,
  X_SUC_DEFAULT int,
  X_NRO_DESDE int,
  X_NRO_HASTA int,
  X_ULTIMO_NRO int,
  VenceX datetime,
  M_SUC_DEFAULT int,
  M_NRO_DESDE int,
  M_NRO_HASTA int,
  M_ULTIMO_NRO int,
  VenceM datetime
);

-- Purchases ledger: open balances of credit vouchers and of unpaid vouchers.
CREATE TABLE CO_Cptes_Creditos_Pendientes (
  Cuenta varchar(20) NOT NULL COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  SUCURSAL varchar(4) NOT NULL COLLATE CI_AS CHECK (length(SUCURSAL) <= 4),
  NUMERO varchar(8) NOT NULL COLLATE CI_AS CHECK (length(NUMERO) <= 8),
  LETRA varchar(1) NOT NULL COLLATE CI_AS CHECK (length(LETRA) <= 1),
  Saldo money
);

CREATE TABLE CO_Cptes_Impagos (
  Cuenta varchar(20) NOT NULL COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  SUCURSAL varchar(4) NOT NULL COLLATE CI_AS CHECK (length(SUCURSAL) <= 4),
  NUMERO varchar(8) NOT NULL COLLATE CI_AS CHECK (length(NUMERO) <= 8),
  LETRA varchar(1) NOT NULL COLLATE CI_AS CHECK (length(LETRA) <= 1),
  Saldo money
);

-- Item rows of a voucher with their prepared and served quantities (order tickets).
CREATE TABLE V_MV_CpteInsumos (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  IDCOMPROBANTE varchar(13) NOT NULL COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13),
  IDARTICULO varchar(25) COLLATE CI_AS CHECK (length(IDARTICULO) <= 25),
  DESCRIPCION varchar(100) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 100),
  CANTIDAD money,
  Cantidadpreparada money,
  CANTIDADAFACTURAR money,
  IMPORTE_S_IVA money,
  IMPORTE money
);
CREATE INDEX IX_V_MV_CpteInsumos_Cpte ON V_MV_CpteInsumos (TC, IDCOMPROBANTE);

-- Currencies offered by the quote dialog, in the order of their codes: the
-- local currency is 1; the others match the columns moneda2 to moneda5 of
-- ta_cotizacion.
CREATE TABLE TA_MONEDAS (
  CODIGO int NOT NULL,
  Descripcion varchar(50) COLLATE CI_AS CHECK (length(Descripcion) <= 50),
  CONSTRAINT PK_TA_MONEDAS PRIMARY KEY (CODIGO)
);
-- Tables and columns the voucher printer and the report engine read.

-- Receipt table: one row per printed line of a payment or collection receipt,
-- in the column order the receipt builder's copy statement relies on.
CREATE TABLE AUX_MV_CPTE (
  TC varchar(4) COLLATE CI_AS CHECK (length(TC) <= 4),
  USUARIO varchar(50) COLLATE CI_AS CHECK (length(USUARIO) <= 50),
  TIPO varchar(4) COLLATE CI_AS CHECK (length(TIPO) <= 4),
  Seccion varchar(20) COLLATE CI_AS CHECK (length(Seccion) <= 20),
  IDCOMPROBANTE varchar(13) COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13),
  IDCOMPLEMENTO int DEFAULT 0,
  COLUMNA1 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA1) <= 255),
  COLUMNA2 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA2) <= 255),
  COLUMNA3 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA3) <= 255),
  COLUMNA4 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA4) <= 255),
  COLUMNA5 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA5) <= 255),
  COLUMNA6 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA6) <= 255),
  COLUMNA7 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA7) <= 255),
  COLUMNA8 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA8) <= 255),
  Encabezado varchar(255) COLLATE CI_AS CHECK (length(Encabezado) <= 255),
  PieDePagina varchar(255) COLLATE CI_AS CHECK (length(PieDePagina) <= 255),
  COLUMNA9 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA9) <= 255),
  COLUMNA10 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA10) <= 255),
  COLUMNA11 varchar(255) COLLATE CI_AS CHECK (length(COLUMNA11) <= 255)
);

CREATE INDEX IX_AUX_MV_CPTE_Usuario ON AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE);


-- Report files per report name, or per workstation ("<computer>|<user>|<name>").
CREATE TABLE TA_REPORTES (
  NOMBRE varchar(255) NOT NULL COLLATE CI_AS CHECK (length(NOMBRE) <= 255),
  Archivo varchar(255) COLLATE CI_AS CHECK (length(Archivo) <= 255),
  Archivo2 varchar(255) COLLATE CI_AS CHECK (length(Archivo2) <= 255),
  Archivo3 varchar(255) COLLATE CI_AS CHECK (length(Archivo3) <= 255),
  Archivo4 varchar(255) COLLATE CI_AS CHECK (length(Archivo4) <= 255),
  CONSTRAINT PK_TA_REPORTES PRIMARY KEY (NOMBRE)
);


-- Printer settings per voucher type, letter and workstation (USUARIO Null: every workstation).
CREATE TABLE TA_CONFIG_IMP_CPTE (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  LETRA varchar(1) NOT NULL COLLATE CI_AS CHECK (length(LETRA) <= 1),
  USUARIO varchar(255) COLLATE CI_AS CHECK (length(USUARIO) <= 255),
  Impresora varchar(255) COLLATE CI_AS CHECK (length(Impresora) <= 255),
  CantCopias varchar(10) COLLATE CI_AS CHECK (length(CantCopias) <= 10),
  CantLineas varchar(10) COLLATE CI_AS CHECK (length(CantLineas) <= 10),
  DestinoDefault varchar(50) COLLATE CI_AS CHECK (length(DestinoDefault) <= 50)
);


CREATE TABLE V_MV_CPTE_ELECTRONICOS (
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  IDCOMPROBANTE varchar(13) NOT NULL COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13)
);


CREATE TABLE TA_CONDIVA (
  Codigo varchar(4) NOT NULL COLLATE CI_AS CHECK (length(Codigo) <= 4),
  DESCRIPCION varchar(50) COLLATE CI_AS CHECK (length(DESCRIPCION) <= 50),
  CONSTRAINT PK_TA_CONDIVA PRIMARY KEY (Codigo)
);

CREATE INDEX IF NOT EXISTS IX_AUX_MV_CPTE_Usuario ON AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE);


-- Applications: the amount that a voucher (TC, IDCOMPROBANTE) applies to an
-- origin voucher, and the voucher whose receipt prints it (TC_PRINT,
-- IDCOMPROBANTE_PRINT, the type right-aligned in 4 characters).
CREATE TABLE MV_APLICACION (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TC varchar(4) COLLATE CI_AS CHECK (length(TC) <= 4),
  IDCOMPROBANTE varchar(13) COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13),
  CUENTA varchar(20) COLLATE CI_AS CHECK (length(CUENTA) <= 20),
  TCO_ORIGEN varchar(4) COLLATE CI_AS CHECK (length(TCO_ORIGEN) <= 4),
  IDCOMPROBANTE_ORIGEN varchar(13) COLLATE CI_AS CHECK (length(IDCOMPROBANTE_ORIGEN) <= 13),
  SUCURSAL_ORIGEN varchar(4) COLLATE CI_AS CHECK (length(SUCURSAL_ORIGEN) <= 4),
  NUMERO_ORIGEN varchar(8) COLLATE CI_AS CHECK (length(NUMERO_ORIGEN) <= 8),
  LETRA_ORIGEN varchar(1) COLLATE CI_AS CHECK (length(LETRA_ORIGEN) <= 1),
  IMPORTE money,
  TC_PRINT varchar(4) COLLATE CI_AS CHECK (length(TC_PRINT) <= 4),
  IDCOMPROBANTE_PRINT varchar(13) COLLATE CI_AS CHECK (length(IDCOMPROBANTE_PRINT) <= 13),
  FECHA datetime,
  Sucursal varchar(4) COLLATE CI_AS CHECK (length(Sucursal) <= 4),
  Numero varchar(8) COLLATE CI_AS CHECK (length(Numero) <= 8),
  letra varchar(1) COLLATE CI_AS CHECK (length(letra) <= 1)
);

CREATE INDEX IX_MV_APLICACION_Print ON MV_APLICACION (TC_PRINT, IDCOMPROBANTE_PRINT);


-- Open balance of each origin voucher per account (a view of the suite's
-- ledgers on the server; a table here).
CREATE TABLE VE_SALDOAPLICACION (
  CUENTA varchar(20) COLLATE CI_AS CHECK (length(CUENTA) <= 20),
  TCO_ORIGEN varchar(4) COLLATE CI_AS CHECK (length(TCO_ORIGEN) <= 4),
  SUCURSAL_ORIGEN varchar(4) COLLATE CI_AS CHECK (length(SUCURSAL_ORIGEN) <= 4),
  NUMERO_ORIGEN varchar(8) COLLATE CI_AS CHECK (length(NUMERO_ORIGEN) <= 8),
  LETRA_ORIGEN varchar(1) COLLATE CI_AS CHECK (length(LETRA_ORIGEN) <= 1),
  SALDO money
);


-- Purchases voucher headers.
CREATE TABLE C_MV_CPTE (
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  IDCOMPROBANTE varchar(13) NOT NULL COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13),
  IDCOMPLEMENTO int NOT NULL DEFAULT 0,
  FECHA datetime,
  CUENTA varchar(20) COLLATE CI_AS CHECK (length(CUENTA) <= 20),
  NOMBRE varchar(100) COLLATE CI_AS CHECK (length(NOMBRE) <= 100),
  IMPORTE money,
  SUCURSAL varchar(4) COLLATE CI_AS CHECK (length(SUCURSAL) <= 4),
  NUMERO varchar(8) COLLATE CI_AS CHECK (length(NUMERO) <= 8),
  LETRA varchar(1) COLLATE CI_AS CHECK (length(LETRA) <= 1),
  CONSTRAINT PK_C_MV_CPTE PRIMARY KEY (TC, IDCOMPROBANTE, IDCOMPLEMENTO)
);


CREATE TABLE MA_CUENTASCCOSTO (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CODIGO varchar(20) NOT NULL COLLATE CI_AS CHECK (length(CODIGO) <= 20),
  CCOSTO varchar(10) COLLATE CI_AS CHECK (length(CCOSTO) <= 10),
  PORCENTAJE float,
  VARIABLEPORUD bit,
  Pideconfirmacion bit
);


CREATE TABLE MA_CUENTASCCOSTO_UNEG (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CODIGO varchar(20) NOT NULL COLLATE CI_AS CHECK (length(CODIGO) <= 20),
  UNEGOCIO varchar(4) COLLATE CI_AS CHECK (length(UNEGOCIO) <= 4),
  CCOSTO varchar(10) COLLATE CI_AS CHECK (length(CCOSTO) <= 10),
  PORCENTAJE float
);


CREATE TABLE MA_CUENTAS_CCDIST (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CODIGO varchar(4) NOT NULL COLLATE CI_AS CHECK (length(CODIGO) <= 4),
  NOMBRE varchar(50) COLLATE CI_AS CHECK (length(NOMBRE) <= 50),
  CONCEPTO varchar(100) COLLATE CI_AS CHECK (length(CONCEPTO) <= 100),
  CCOSTO varchar(10) COLLATE CI_AS CHECK (length(CCOSTO) <= 10),
  PORCENTAJE float,
  PIDECONFIRMACION bit
);


CREATE TABLE MA_SUBDIARIOSCOMPROBANTES (
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  SUBDIARIO varchar(4) COLLATE CI_AS CHECK (length(SUBDIARIO) <= 4),
  CONSTRAINT PK_MA_SUBDIARIOSCOMPROBANTES PRIMARY KEY (TC)
);


CREATE TABLE MV_ASIENTOSCCOSTO (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PERIODO varchar(10) COLLATE CI_AS CHECK (length(PERIODO) <= 10),
  [NUMERO ASIENTO] int,
  [DEBE-HABER] varchar(1) COLLATE CI_AS CHECK (length([DEBE-HABER]) <= 1),
  Tipo_Reg varchar(4) COLLATE CI_AS CHECK (length(Tipo_Reg) <= 4),
  Moneda varchar(4) COLLATE CI_AS CHECK (length(Moneda) <= 4),
  Fecha datetime,
  MES_OPERATIVO int,
  CUENTA varchar(20) COLLATE CI_AS CHECK (length(CUENTA) <= 20),
  SECUENCIA int,
  CCosto varchar(10) COLLATE CI_AS CHECK (length(CCosto) <= 10),
  Porcentaje float,
  Importe money
);
-- A split row carries the keys of the entry line it splits; its line is found by
-- them, and the entry-number check of a save looks an entry up by their first four.
CREATE INDEX IX_MV_ASIENTOSCCOSTO_Linea ON MV_ASIENTOSCCOSTO (PERIODO, MES_OPERATIVO, TIPO_REG, [NUMERO ASIENTO], CUENTA, SECUENCIA);


-- Control rows of the numbers issued from a receipt book: one per voucher, so a
-- number taken twice surfaces as a duplicate key.
CREATE TABLE V_MV_CTROL_CPTE (
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  SUCURSAL varchar(4) NOT NULL COLLATE CI_AS CHECK (length(SUCURSAL) <= 4),
  NUMERO varchar(8) NOT NULL COLLATE CI_AS CHECK (length(NUMERO) <= 8),
  LETRA varchar(1) NOT NULL COLLATE CI_AS CHECK (length(LETRA) <= 1),
  CONSTRAINT PK_V_MV_CTROL_CPTE PRIMARY KEY (TC, SUCURSAL, NUMERO, LETRA)
);
-- The numbers the control rows of a type's branch and letter hold, as numbers.
CREATE INDEX IX_V_MV_CTROL_CPTE_Numero ON V_MV_CTROL_CPTE (TC, SUCURSAL, LETRA, abs(NUMERO), NUMERO);


-- Voucher kinds whose numbers the next-number search checks.
CREATE TABLE MV_VIAJES (
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  IDCOMPROBANTE varchar(13) NOT NULL COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13)
);

CREATE TABLE V_MV_STOCK (
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  IDCOMPROBANTE varchar(13) NOT NULL COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13)
);


-- Finished bank reconciliations: one row per account and reconciled range.
CREATE TABLE VT_CUENTAS_CONC (
  IDCONCILIACION int NOT NULL,
  CUENTA varchar(20) NOT NULL COLLATE CI_AS CHECK (length(CUENTA) <= 20),
  FECHAD datetime NOT NULL,
  FECHAH datetime NOT NULL
);


-- Account alerts.
CREATE TABLE MV_ALERTA (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CUENTA varchar(20) NOT NULL COLLATE CI_AS CHECK (length(CUENTA) <= 20),
  ACTIVO int NOT NULL DEFAULT 1,
  Mensaje varchar(255) COLLATE CI_AS CHECK (length(Mensaje) <= 255)
);

CREATE TRIGGER TR_V_MA_ARTICULOS_id AFTER INSERT ON V_MA_ARTICULOS WHEN NEW.id IS NULL
BEGIN
  UPDATE V_MA_ARTICULOS SET id = NEW.rowid WHERE rowid = NEW.rowid;
END;


CREATE TABLE V_MA_PRECIOSCAB (
  IdLista varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IdLista) <= 4),
  Nombre varchar(50) COLLATE CI_AS CHECK (length(Nombre) <= 50),
  CONSTRAINT PK_V_MA_PRECIOSCAB PRIMARY KEY (IdLista)
);


CREATE TABLE S_TA_EQUIV (
  IdArticulo varchar(25) NOT NULL COLLATE CI_AS CHECK (length(IdArticulo) <= 25),
  IdUnidad varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IdUnidad) <= 4),
  IDUNIDAD_EQUIV varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IDUNIDAD_EQUIV) <= 4),
  Coeficiente money,
  PARATODOS bit NOT NULL DEFAULT 0,
  CONSTRAINT PK_S_TA_EQUIV PRIMARY KEY (IdArticulo, IdUnidad, IDUNIDAD_EQUIV)
);


CREATE TABLE V_TA_RUBROS (
  IdRubro varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IdRubro) <= 4),
  Descripcion varchar(50) COLLATE CI_AS CHECK (length(Descripcion) <= 50),
  CONSTRAINT PK_V_TA_RUBROS PRIMARY KEY (IdRubro)
);


CREATE TABLE V_TA_TIPOARTICULO (
  IdTipo varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IdTipo) <= 4),
  Descripcion varchar(50) COLLATE CI_AS CHECK (length(Descripcion) <= 50),
  CONSTRAINT PK_V_TA_TIPOARTICULO PRIMARY KEY (IdTipo)
);


CREATE TABLE V_TA_UNIDAD (
  IdUnidad varchar(4) NOT NULL COLLATE CI_AS CHECK (length(IdUnidad) <= 4),
  Descripcion varchar(50) COLLATE CI_AS CHECK (length(Descripcion) <= 50),
  CONSTRAINT PK_V_TA_UNIDAD PRIMARY KEY (IdUnidad)
);
