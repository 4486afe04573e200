-- The own cheques' keys as the version before the ledger's own index kept them:
-- a table of keys filled from the ledger and written by three triggers of
-- MV_ASIENTOS. Run on a database to make it as that version left it.
CREATE TABLE MV_CHEQUESPROPIOS (
  ID INTEGER PRIMARY KEY,
  Cuenta varchar(20) COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  NroComprobanteBancario varchar(30) COLLATE CI_AS CHECK (length(NroComprobanteBancario) <= 30),
  Clave varchar(30) NOT NULL COLLATE CI_AS CHECK (length(Clave) <= 30)
);
INSERT INTO MV_CHEQUESPROPIOS (ID, Cuenta, NroComprobanteBancario, Clave) SELECT a.ID, a.Cuenta, a.NroComprobanteBancario, CASE WHEN a.NroComprobanteBancario GLOB '*[^-A-Za-z0-9 ./_\,:#]*' THEN '*' ELSE lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(a.NroComprobanteBancario, ' ', ''), '-', ''), '.', ''), '/', ''), '_', ''), '\', ''), ',', ''), ':', ''), '#', ''), '0', '')) END FROM MV_ASIENTOS a WHERE COALESCE(a.ChPropio, 0) <> 0 AND COALESCE(a.NroComprobanteBancario, '') <> '';
CREATE INDEX IX_MV_CHEQUESPROPIOS_Clave ON MV_CHEQUESPROPIOS (Cuenta, Clave, NroComprobanteBancario);
CREATE TRIGGER TR_MV_ASIENTOS_ChequesPropios_Alta AFTER INSERT ON MV_ASIENTOS BEGIN
  DELETE FROM MV_CHEQUESPROPIOS WHERE ID = NEW.ID;
  INSERT INTO MV_CHEQUESPROPIOS (ID, Cuenta, NroComprobanteBancario, Clave) SELECT NEW.ID, NEW.Cuenta, NEW.NroComprobanteBancario, CASE WHEN NEW.NroComprobanteBancario GLOB '*[^-A-Za-z0-9 ./_\,:#]*' THEN '*' ELSE lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(NEW.NroComprobanteBancario, ' ', ''), '-', ''), '.', ''), '/', ''), '_', ''), '\', ''), ',', ''), ':', ''), '#', ''), '0', '')) END WHERE COALESCE(NEW.ChPropio, 0) <> 0 AND COALESCE(NEW.NroComprobanteBancario, '') <> '';
END;
CREATE TRIGGER TR_MV_ASIENTOS_ChequesPropios_Cambio
  AFTER UPDATE OF ID, Cuenta, ChPropio, NroComprobanteBancario ON MV_ASIENTOS BEGIN
  DELETE FROM MV_CHEQUESPROPIOS WHERE ID = OLD.ID;
  INSERT INTO MV_CHEQUESPROPIOS (ID, Cuenta, NroComprobanteBancario, Clave) SELECT NEW.ID, NEW.Cuenta, NEW.NroComprobanteBancario, CASE WHEN NEW.NroComprobanteBancario GLOB '*[^-A-Za-z0-9 ./_\,:#]*' THEN '*' ELSE lower(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(NEW.NroComprobanteBancario, ' ', ''), '-', ''), '.', ''), '/', ''), '_', ''), '\', ''), ',', ''), ':', ''), '#', ''), '0', '')) END WHERE COALESCE(NEW.ChPropio, 0) <> 0 AND COALESCE(NEW.NroComprobanteBancario, '') <> '';
END;
CREATE TRIGGER TR_MV_ASIENTOS_ChequesPropios_Baja AFTER DELETE ON MV_ASIENTOS BEGIN
  DELETE FROM MV_CHEQUESPROPIOS WHERE ID = OLD.ID;
END;
