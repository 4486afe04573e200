-- Rows of the cost-centre tests.
INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION, Titulo) VALUES
  ('A1', 'Administracion', 0), ('V1', 'Ventas', 0), ('P1', 'Produccion', 0), ('T', 'Titulo general', 1);

INSERT INTO MA_CUENTAS (Codigo, Descripcion, CC_DIST, USACCOSTOS) VALUES
  ('1.1', 'Caja', NULL, 0),
  ('5.1', 'Gastos sin confirmar', NULL, 1),
  ('5.2', 'Gastos en tercios', NULL, 1),
  ('5.3', 'Gastos por tabla', '  D1', 1),
  ('5.4', 'Tabla vacia', '  D9', 1),
  ('5.5', 'Gastos por unidad', NULL, 1),
  ('5.6', 'Solo marcada', NULL, 1),
  ('5.7', 'Tabla sin confirmar', '  D2', 1),
  ('5.8', 'Dist vacio', '', 0);

INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, VARIABLEPORUD, Pideconfirmacion) VALUES
  ('5.1', 'A1', 50, NULL, 1), ('5.1', 'V1', 50, NULL, 1),
  ('5.2', 'A1', 33.33, 0, 1), ('5.2', 'V1', 33.33, 0, 1), ('5.2', 'P1', 33.34, 0, 1),
  ('5.3', 'P1', 100, NULL, 0),
  ('5.4', 'P1', 100, NULL, 0),
  ('5.5', 'A1', 100, 1, NULL);

INSERT INTO MA_CUENTASCCOSTO_UNEG (CODIGO, UNEGOCIO, CCOSTO, PORCENTAJE) VALUES
  ('5.5', '   1', 'P1', 70), ('5.5', '   1', 'V1', 30), ('5.5', '   2', 'A1', 100);

INSERT INTO MA_CUENTAS_CCDIST (CODIGO, NOMBRE, CONCEPTO, CCOSTO, PORCENTAJE, PIDECONFIRMACION) VALUES
  ('  D1', 'Reparto', 'Comun', 'A1', 60, 0), ('  D1', 'Reparto', 'Comun', 'P1', 40, 0),
  ('  D2', 'Mitades', 'Fijo', 'V1', 50.5, 1), ('  D2', 'Mitades', 'Fijo', 'P1', 49.5, 1);

INSERT INTO MA_SUBDIARIOSCOMPROBANTES (TC, SUBDIARIO) VALUES ('OPG', 'PG');
