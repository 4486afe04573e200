#pragma once
// The statement builder: column-value pairs collected in gCampos and turned into
// INSERT and UPDATE texts that the transaction runner sends as one batch.
//
// Calling order for one statement: the first pair with the reset flag, every
// further pair without it, then ArmarSentenciaSQL (or ArmarInsertValues).
// A statement list is created by its owner with one empty entry; every
// statement is appended followed by one empty entry, and whoever reads a list
// skips the entries that are blank after trimming.
#include <QString>
#include <QStringList>
#include <QVector>

namespace ado {
class Recordset;
}

namespace ModGlobal {

struct CampoValor {
    QString Campo;  // column name, written into the statement unchanged
    QString Valor;  // SQL literal: a quoted text, a number or the keyword Null
};

using ListaCampos = QVector<CampoValor>;

// The pairs of the statement being built. After a reset it holds one empty
// element; after ArmarInsertValues with its clear flag it holds none.
extern ListaCampos gCampos;

// Adds one pair to gCampos. Every apostrophe is removed from `valor` (the
// caller's variable too); "NULL" in any letter case becomes the keyword Null,
// any other value the literal of gDB().SQLValue(valor, tipo). A number (tipo
// "@") that is not blank and cannot be read raises error 13 and adds nothing.
// Without the reset flag, adding to a list that has no element raises error 9.
void AgregarCampoValor(const QString& campo, QString& valor, const QString& tipo, bool reset);

// Appends one INSERT (actualizar False) or UPDATE (actualizar True) statement and
// one empty entry to `sentencias`. An UPDATE condition that does not hold the
// word WHERE becomes " WHERE " + condition (the caller's variable too). Without
// `mantener` the pair list is reset to one empty element afterwards.
void ArmarSentenciaSQL(ListaCampos& campos, QStringList& sentencias, const QString& tabla, bool actualizar,
                       QString& condicion, bool mantener);

// Appends "(columns) VALUES (values)" to the INSERT head the caller wrote; with
// `limpiar` the pair list is left without any element.
void ArmarInsertValues(QString& sentencia, ListaCampos& campos, bool limpiar);

// Adds one pair formatted by the data type of column `campo` of `rs` (a
// recordset open on the target table). "[" and "]" are removed from `campo`
// (the caller's variable too).
void AgregarCampoSegunTipo(ado::Recordset& rs, QString& campo, QString& valor, bool reset);

}  // namespace ModGlobal
