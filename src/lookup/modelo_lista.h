#pragma once
// The rows of the list lookup window: text cells held as copies of the query's
// values, a tick per row, and the row's stock formatting (bold, text colour).
// Sorting reorders the rows themselves, so a row's number is its place in the
// list as the operator sees it.
//
// The prefix search finds the first row whose text in a column, without its
// leading blanks, starts with a text in any letter case. On a column whose rows
// are in the order of their letters (case and accents aside, as a query ordered
// under the database's collation gives them) it searches by halves; on any other
// column it reads the rows in turn. The model knows which columns are in that
// order: it checks each row as it is added.
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QVector>

class ModeloLista : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    struct Fila {
        QStringList celdas;
        bool marcada = false;
        bool negrita = false;
        QColor color;  // invalid: the list's own colour
    };

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the rows as text on a column, letter case ignored; equal texts keep
    // their order.
    void sort(int column, Qt::SortOrder order) override;

    void LimpiarTodo();
    void LimpiarFilas();
    void AgregarColumna(const QString& titulo);
    QString Titulo(int columna) const { return titulos_.value(columna); }
    int Columnas() const { return static_cast<int>(titulos_.size()); }

    void setCasillas(bool casillas);
    bool Casillas() const { return casillas_; }

    // Rows are added in bulk: Comenzar, Agregar..., Terminar.
    void ComenzarCarga();
    void Agregar(Fila fila) { pendientes_.append(std::move(fila)); }
    void TerminarCarga();
    int Pendientes() const { return static_cast<int>(pendientes_.size()); }

    int Filas() const { return static_cast<int>(filas_.size()); }
    // The first row (0-based) from `desde` on whose text in `columna`, without its
    // leading blanks, starts with `texto` in any letter case; -1 when none.
    // `texto` is taken as given (the caller trims it).
    int PrimeraQueEmpieza(int columna, const QString& texto, int desde = 0) const;
    // Whether the rows are in letter order on `columna`, so that the search halves.
    bool EnOrden(int columna) const;

    // The order the search by halves relies on: the texts without their leading and
    // trailing blanks, letter by letter, each letter taken in capitals and without
    // its accent (both the same for two letters that are equal in any letter case).
    // <0, 0, >0.
    static int CompararClaves(QStringView a, QStringView b);
    const Fila& FilaEn(int fila) const { return filas_.at(fila); }
    QString Celda(int fila, int columna) const { return filas_.at(fila).celdas.value(columna); }
    void setCelda(int fila, int columna, const QString& texto);
    bool Marcada(int fila) const { return filas_.at(fila).marcada; }
    void setMarcada(int fila, bool marcada);
    void MarcarTodas(bool marcada);
    void InvertirMarcas();

private:
    void AvisarFila(int fila);
    void ComprobarOrden(int desde);

    // Per column: the rows are in the order of CompararClaves (checked for every
    // row added; a change of a cell or a re-sort sets it again from the rows).
    QVector<bool> enOrden_;
    QStringList titulos_;
    QVector<Fila> filas_;
    QVector<Fila> pendientes_;
    bool casillas_ = false;
};
