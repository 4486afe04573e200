#include "lookup/modelo_lista.h"

#include <QFont>
#include <algorithm>

int ModeloLista::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloLista::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titulos_.size());
}

QVariant ModeloLista::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= filas_.size()) return {};
    const Fila& fila = filas_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return fila.celdas.value(index.column());
    case Qt::CheckStateRole:
        if (casillas_ && index.column() == 0) return fila.marcada ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        return fila.color.isValid() ? QVariant(fila.color) : QVariant();
    case Qt::FontRole:
        if (fila.negrita) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

bool ModeloLista::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !casillas_ || !index.isValid() || index.column() != 0) return false;
    setMarcada(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ModeloLista::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return titulos_.value(section);
    return {};
}

Qt::ItemFlags ModeloLista::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (casillas_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

void ModeloLista::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= titulos_.size()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList antes = persistentIndexList();
    QVector<int> orden(filas_.size());
    for (int i = 0; i < orden.size(); ++i) orden[i] = i;
    std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) {
        const int c = filas_.at(a).celdas.value(column).compare(filas_.at(b).celdas.value(column), Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QVector<Fila> ordenadas;
    ordenadas.reserve(filas_.size());
    QVector<int> nuevoLugar(filas_.size());
    for (int i = 0; i < orden.size(); ++i) {
        nuevoLugar[orden[i]] = i;
        ordenadas.append(std::move(filas_[orden[i]]));
    }
    filas_ = std::move(ordenadas);
    QModelIndexList despues;
    despues.reserve(antes.size());
    for (const QModelIndex& i : antes) despues.append(index(nuevoLugar.value(i.row()), i.column()));
    changePersistentIndexList(antes, despues);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ModeloLista::LimpiarTodo() {
    beginResetModel();
    titulos_.clear();
    filas_.clear();
    pendientes_.clear();
    endResetModel();
}

void ModeloLista::LimpiarFilas() {
    beginResetModel();
    filas_.clear();
    pendientes_.clear();
    endResetModel();
}

void ModeloLista::AgregarColumna(const QString& titulo) {
    const int n = static_cast<int>(titulos_.size());
    beginInsertColumns({}, n, n);
    titulos_.append(titulo);
    endInsertColumns();
}

void ModeloLista::setCasillas(bool casillas) {
    if (casillas_ == casillas) return;
    beginResetModel();
    casillas_ = casillas;
    endResetModel();
}

void ModeloLista::ComenzarCarga() { pendientes_.clear(); }

void ModeloLista::TerminarCarga() {
    if (pendientes_.isEmpty()) return;
    const int primera = static_cast<int>(filas_.size());
    beginInsertRows({}, primera, primera + static_cast<int>(pendientes_.size()) - 1);
    if (filas_.isEmpty()) filas_ = std::move(pendientes_);
    else filas_ += pendientes_;
    pendientes_.clear();
    endInsertRows();
}

void ModeloLista::setCelda(int fila, int columna, const QString& texto) {
    Fila& f = filas_[fila];
    while (f.celdas.size() <= columna) f.celdas.append(QString());
    f.celdas[columna] = texto;
    emit dataChanged(index(fila, columna), index(fila, columna));
}

void ModeloLista::setMarcada(int fila, bool marcada) {
    if (filas_.at(fila).marcada == marcada) return;
    filas_[fila].marcada = marcada;
    AvisarFila(fila);
}

void ModeloLista::MarcarTodas(bool marcada) {
    for (Fila& f : filas_) f.marcada = marcada;
    if (!filas_.isEmpty()) emit dataChanged(index(0, 0), index(Filas() - 1, 0), {Qt::CheckStateRole});
}

void ModeloLista::InvertirMarcas() {
    for (Fila& f : filas_) f.marcada = !f.marcada;
    if (!filas_.isEmpty()) emit dataChanged(index(0, 0), index(Filas() - 1, 0), {Qt::CheckStateRole});
}

void ModeloLista::AvisarFila(int fila) { emit dataChanged(index(fila, 0), index(fila, 0), {Qt::CheckStateRole}); }
