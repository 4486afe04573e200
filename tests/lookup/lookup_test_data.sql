-- Rows the lookup tests add to a fresh database: sample suppliers and articles
-- with their stock, codes unlikely to clash with other fixtures.


-- Suppliers: the account and its additional data.
INSERT OR IGNORE INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion) VALUES
  ('2119901', 'PR0901', 'Aberturas del Plata'),
  ('2119902', 'PR0902', 'Abasto Ñandú'),
  ('2119903', 'PR0903', 'O''Higgins Metales'),
  ('2119904', 'PR0904', 'Bulonera Central'),
  ('2119905', 'PR0905', 'Cañerías del Sur');

INSERT OR IGNORE INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Localidad, Proveedor, Cliente, Dada_De_Baja) VALUES
  ('2119901', 'Aberturas del Plata', 'La Plata', 1, 0, 0),
  ('2119902', 'Abasto Ñandú', 'Posadas', 1, 0, 0),
  ('2119903', 'O''Higgins Metales', 'Mendoza', 1, 0, 0),
  ('2119904', 'Bulonera Central', 'Rosario', 1, 0, 1),
  ('2119905', 'Cañerías del Sur', 'Bahía Blanca', 1, 0, 0);

-- Articles and their stock in depot 1.
INSERT OR IGNORE INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, PRECIO, SUSPENDIDO) VALUES
  ('                    A0901', 'Tornillo autoperforante 8x1', 12.5, 0),
  ('                    A0902', 'Tuerca hexagonal 8 mm', 3.2, 0),
  ('                    A0903', 'Taco fischer 8', 1.75, 0),
  ('                    A0904', 'Arandela plana 8 mm', 0.9, 0),
  ('                    A0905', 'Tarugo suspendido', 1, 1);

INSERT OR IGNORE INTO STK_MA_ARTICULOS (IDARTICULO, Descripcion, Deposito, Stock, PuntoPedido) VALUES
  ('                    A0901', 'Tornillo autoperforante 8x1', '   1', 5, 0),
  ('                    A0902', 'Tuerca hexagonal 8 mm', '   1', 11, 10),
  ('                    A0903', 'Taco fischer 8', '   1', 9, 10),
  ('                    A0904', 'Arandela plana 8 mm', '   1', 10, 10);
