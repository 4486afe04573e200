/*
 * Implements a flat table model of copied-in text cells, with a tick, bold and colour per row, and
 * a prefix search that can run by halves. Rows arrive in batches: Agregar stores them in
 * pendientes_, and TerminarCarga appends them in one insertion. ComprobarOrden then re-examines
 * only the new rows against the rows before them. enOrden_ holds one flag per column; loading,
 * sorting, adding a column, clearing and setCelda keep it current, and PrimeraQueEmpieza uses it
 * to choose between a scan and a binary search. The key comparison folds case and strips accents
 * through ClaveDeLetra.
 */
#include "lookup/modelo_lista.h"

#include <QFont>
#include <algorithm>
#include <array>

namespace {

// A letter's key: folded to one letter case, without its accent, in capitals.
// Two letters equal in any letter case have the same key, whatever they are.
char32_t ClaveDeLetra(char32_t c) {
    // Built once, on first use. Each code point below 0x250 is case-folded, replaced by the first
    // unit of its canonical decomposition when it has one, then upper-cased. For example U+00E9
    // folds to itself, decomposes to 'e' plus a combining mark, and gets the key 'E'.
    static const std::array<char32_t, 0x250> tabla = [] {
        std::array<char32_t, 0x250> t{};
        for (char32_t letra = 0; letra < 0x250; ++letra) {
            char32_t base = QChar::toCaseFolded(letra);
            if (base < 0x250 && QChar::decompositionTag(base) == QChar::Canonical) {
                const QString d = QChar::decomposition(base);
                if (!d.isEmpty()) base = d.at(0).unicode();
            }
            t[letra] = QChar::toUpper(base);
        }
        return t;
    }();
    if (c < 0x250) return tabla[c];
    // A letter beyond the table is folded first, because its folded form may fall inside the table
    // and so also lose its accent. Otherwise it is only upper-cased, with no accent removal.
    const char32_t plegada = QChar::toCaseFolded(c);
    return plegada < 0x250 ? tabla[plegada] : QChar::toUpper(plegada);
}

// Only U+0020 counts as a blank, so tabs and other spaces are kept. The result is a view into the
// same text.
QStringView SinBlancosIniciales(QStringView texto) {
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i) == QLatin1Char(' ')) ++i;
    return texto.mid(i);
}

// Trims both ends the same way; a text that is all blanks becomes an empty view.
QStringView SinBlancos(QStringView texto) {
    texto = SinBlancosIniciales(texto);
    qsizetype fin = texto.size();
    while (fin > 0 && texto.at(fin - 1) == QLatin1Char(' ')) --fin;
    return texto.left(fin);
}

// The next letter of `texto` from `i` (a pair of surrogates is one letter).
char32_t SiguienteLetra(QStringView texto, qsizetype& i) {
    const char16_t c = texto.at(i++).unicode();
    // A lone or unpaired surrogate is returned as itself, and the position moves on by one unit.
    if (QChar::isHighSurrogate(c) && i < texto.size() && QChar::isLowSurrogate(texto.at(i).unicode()))
        return QChar::surrogateToUcs4(c, texto.at(i++).unicode());
    return c;
}

// Compares the keys of a and b (already without blanks at either end); with
// `prefijo`, only as far as b goes: 0 when a's keys begin with b's.
int CompararSinBlancos(QStringView a, QStringView b, bool prefijo) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(j).unicode();
        if (x < 0x80 && y < 0x80) {  // the common case: plain letters and digits
            ++i;
            ++j;
            // Identical ASCII units need no key lookup. Differing ones may still match, since 'a'
            // and 'A' both give 'A'.
            if (x == y) continue;
            const char32_t kx = ClaveDeLetra(x), ky = ClaveDeLetra(y);
            if (kx != ky) return kx < ky ? -1 : 1;
            continue;
        }
        // A non-ASCII unit on either side switches both sides to whole code points, so a surrogate
        // pair compares as one letter.
        const char32_t kx = ClaveDeLetra(SiguienteLetra(a, i));
        const char32_t ky = ClaveDeLetra(SiguienteLetra(b, j));
        if (kx != ky) return kx < ky ? -1 : 1;
    }
    // When b is used up, prefijo accepts any rest of a. Without prefijo, equal length gives 0 and
    // a longer a sorts after: "casa" against "cas" gives 1, or 0 with prefijo. When a runs out
    // first the result is -1.
    if (j == b.size()) return prefijo || i == a.size() ? 0 : 1;
    return -1;
}

}  // namespace

int ModeloLista::CompararClaves(QStringView a, QStringView b) {
    // Both sides are trimmed at both ends first, so " cas " and "CAS" compare equal.
    return CompararSinBlancos(SinBlancos(a), SinBlancos(b), false);
}

// A column with no flag, including any index past the last column, counts as not in order.
bool ModeloLista::EnOrden(int columna) const { return enOrden_.value(columna, false); }

// Clears the flag of each ordered column if a row from desde on lacks the column, or has a key
// below the row above. Row desde is compared with row desde-1, so appended rows are checked
// against the last old row. A flag that is false is never set back here.
void ModeloLista::ComprobarOrden(int desde) {
    for (int c = 0; c < enOrden_.size(); ++c) {
        if (!enOrden_.at(c)) continue;
        for (int f = std::max(desde, 0); f < filas_.size(); ++f) {
            const QStringList& celdas = filas_.at(f).celdas;
            if (c >= celdas.size() || (f > 0 && (c >= filas_.at(f - 1).celdas.size() ||
                                                 CompararClaves(filas_.at(f - 1).celdas.at(c), celdas.at(c)) > 0))) {
                enOrden_[c] = false;
                break;
            }
        }
    }
}

int ModeloLista::PrimeraQueEmpieza(int columna, const QString& texto, int desde) const {
    const int n = Filas();
    auto empieza = [&](int fila) {
        const QStringList& celdas = filas_.at(fila).celdas;
        // A match is the cell without leading blanks starting with texto in any case. Accents
        // still count here, unlike in the keys.
        return columna < celdas.size() &&
               SinBlancosIniciales(celdas.at(columna)).startsWith(texto, Qt::CaseInsensitive);
    };
    if (!EnOrden(columna)) {
        // A column not in order is scanned row by row from desde.
        for (int fila = std::max(desde, 0); fila < n; ++fila)
            if (empieza(fila)) return fila;
        return -1;
    }
    // Every row that starts with the text has keys that begin with the text's keys,
    // and those rows stand together: the first of them is found by halves, then the
    // ones that differ only in an accent are passed over.
    const QStringView buscado = SinBlancos(texto);
    auto clave = [&](int fila) { return SinBlancos(filas_.at(fila).celdas.at(columna)); };
    // Lower bound from desde: the first row whose key is not below the text's key. Example: with
    // keys ABACO, CAMA, CANAMO, CASA and the text "cá" (key CA), the search stops at CAMA.
    int bajo = std::max(desde, 0), alto = n;
    while (bajo < alto) {
        const int medio = bajo + (alto - bajo) / 2;
        if (CompararSinBlancos(clave(medio), buscado, false) < 0) bajo = medio + 1;
        else alto = medio;
    }
    // The scan goes on while the keys still begin with the text's keys. In the example "cama"
    // fails empieza because of the accent, and "Cáñamo" is returned. An ordered column exists in
    // every row, so clave stays within each row's cells.
    for (int fila = bajo; fila < n && CompararSinBlancos(clave(fila), buscado, true) == 0; ++fila)
        if (empieza(fila)) return fila;
    return -1;
}

int ModeloLista::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloLista::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titulos_.size());
}

QVariant ModeloLista::data(const QModelIndex& index, int role) const {
    // Rows past the end give no data. A missing cell in an existing row shows as an empty string.
    if (!index.isValid() || index.row() >= filas_.size()) return {};
    const Fila& fila = filas_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return fila.celdas.value(index.column());
    case Qt::CheckStateRole:
        // A tick is offered only in column 0, and only when checkboxes are on.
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
    // Only tick changes in column 0 with checkboxes on are accepted. Any value other than
    // Qt::Checked unticks the row.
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
    // Sorting moves the rows themselves, so persistent indexes are remapped through nuevoLugar[old
    // row] = new row. For example the order {2,0,1} gives nuevoLugar {1,2,0}.
    const QModelIndexList antes = persistentIndexList();
    QVector<int> orden(filas_.size());
    for (int i = 0; i < orden.size(); ++i) orden[i] = i;
    std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) {
        // Rows without the column compare as empty text. This case-insensitive order counts
        // accents, unlike the key order, so the flags are recomputed below.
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
    // Every column is assumed to be in order, then checked from the first row.
    enOrden_.fill(true);
    ComprobarOrden(0);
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
    // The columns are gone, so their flags go too.
    enOrden_.clear();
    endResetModel();
}

void ModeloLista::LimpiarFilas() {
    beginResetModel();
    filas_.clear();
    pendientes_.clear();
    // With no rows, every existing column is in order. Pending rows from an unfinished load are
    // dropped as well.
    enOrden_.fill(true);
    endResetModel();
}

void ModeloLista::AgregarColumna(const QString& titulo) {
    const int n = static_cast<int>(titulos_.size());
    beginInsertColumns({}, n, n);
    titulos_.append(titulo);
    // The new column starts as ordered. ComprobarOrden clears the flag at once if an existing row
    // has no cell for it, and leaves it set when there are no rows.
    enOrden_.append(true);
    ComprobarOrden(0);
    endInsertColumns();
}

void ModeloLista::setCasillas(bool casillas) {
    if (casillas_ == casillas) return;
    beginResetModel();
    casillas_ = casillas;
    endResetModel();
}

// Drops any rows left over from a load that was never finished.
void ModeloLista::ComenzarCarga() { pendientes_.clear(); }

void ModeloLista::TerminarCarga() {
    // Does nothing, and sends no signal, when no rows were added.
    if (pendientes_.isEmpty()) return;
    const int primera = static_cast<int>(filas_.size());
    beginInsertRows({}, primera, primera + static_cast<int>(pendientes_.size()) - 1);
    // An empty list takes the whole batch; otherwise the rows are copied onto the end.
    if (filas_.isEmpty()) filas_ = std::move(pendientes_);
    else filas_ += pendientes_;
    pendientes_.clear();
    // Only the new rows need checking, because the old ones were checked when they arrived.
    ComprobarOrden(primera);
    endInsertRows();
}

void ModeloLista::setCelda(int fila, int columna, const QString& texto) {
    // The row must exist. Missing cells up to columna are created empty.
    Fila& f = filas_[fila];
    while (f.celdas.size() <= columna) f.celdas.append(QString());
    f.celdas[columna] = texto;
    // The new text may break the order with its neighbours (a column out of order
    // stays so: it is searched row by row).
    if (EnOrden(columna)) {
        auto antes = [&](int a, int b) {
            return a < 0 || b >= Filas() || CompararClaves(filas_.at(a).celdas.value(columna), filas_.at(b).celdas.value(columna)) <= 0;
        };
        // The edited row is compared with each neighbour. Going off either end of the list counts
        // as in order.
        if (!antes(fila - 1, fila) || !antes(fila, fila + 1)) enOrden_[columna] = false;
    }
    emit dataChanged(index(fila, columna), index(fila, columna));
}

void ModeloLista::setMarcada(int fila, bool marcada) {
    // No signal is sent when the tick is unchanged.
    if (filas_.at(fila).marcada == marcada) return;
    filas_[fila].marcada = marcada;
    AvisarFila(fila);
}

void ModeloLista::MarcarTodas(bool marcada) {
    for (Fila& f : filas_) f.marcada = marcada;
    // One signal covers column 0 of every row; none is sent when the list is empty.
    if (!filas_.isEmpty()) emit dataChanged(index(0, 0), index(Filas() - 1, 0), {Qt::CheckStateRole});
}

void ModeloLista::InvertirMarcas() {
    for (Fila& f : filas_) f.marcada = !f.marcada;
    if (!filas_.isEmpty()) emit dataChanged(index(0, 0), index(Filas() - 1, 0), {Qt::CheckStateRole});
}

// Only the tick cell in column 0 is announced.
void ModeloLista::AvisarFila(int fila) { emit dataChanged(index(fila, 0), index(fila, 0), {Qt::CheckStateRole}); }
