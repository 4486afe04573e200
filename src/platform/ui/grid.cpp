#include "platform/ui/grid.h"

#include "platform/ui/keys.h"
#include "platform/vb/vb_error.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

namespace {

constexpr long kSubindiceFueraDeRango = 381;
constexpr long kValorNoValido = 380;
constexpr long kFilaNoValida = 30009;
constexpr long kColumnaNoValida = 30010;
constexpr long kUltimaFila = 30015;

[[noreturn]] void Fallar(long numero, const char* descripcion) {
    throw vb::VbError(numero, QString::fromLatin1(descripcion), QStringLiteral("Grid"));
}

// Keys the grid acts on itself: they move the current cell or the focus.
bool EsNavegacion(int teclaQt) {
    switch (teclaQt) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return true;
        default: return false;
    }
}

bool EsTabulador(int teclaQt) { return teclaQt == Qt::Key_Tab || teclaQt == Qt::Key_Backtab; }

}  // namespace

// The cells of every row, the title row included. The table shows the data rows;
// the title row is its horizontal header.
class GridModel : public QAbstractTableModel {
public:
    GridModel(int filas, int columnas, QObject* parent) : QAbstractTableModel(parent) {
        for (int i = 0; i < filas; ++i) celdas_.append(FilaVacia(columnas));
        columnas_ = columnas;
    }

    int Filas() const { return static_cast<int>(celdas_.size()); }
    int Columnas() const { return columnas_; }

    int rowCount(const QModelIndex& padre) const override { return padre.isValid() ? 0 : Filas() - 1; }
    int columnCount(const QModelIndex& padre) const override { return padre.isValid() ? 0 : columnas_; }

    QVariant data(const QModelIndex& indice, int rol) const override {
        if (rol != Qt::DisplayRole || !indice.isValid()) return {};
        return celdas_[indice.row() + 1][indice.column()];
    }

    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override {
        if (rol != Qt::DisplayRole || orientacion != Qt::Horizontal || seccion < 0 || seccion >= columnas_) return {};
        return celdas_[0][seccion];
    }

    Qt::ItemFlags flags(const QModelIndex& indice) const override {
        return indice.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const QString& Texto(int fila, int columna) const { return celdas_[fila][columna]; }

    void PonerTexto(int fila, int columna, const QString& texto) {
        if (celdas_[fila][columna] == texto) return;
        celdas_[fila][columna] = texto;
        if (fila == 0) {
            emit headerDataChanged(Qt::Horizontal, columna, columna);
        } else {
            const QModelIndex i = index(fila - 1, columna);
            emit dataChanged(i, i, {Qt::DisplayRole});
        }
    }

    void Vaciar() {
        for (QStringList& fila : celdas_) fila = FilaVacia(columnas_);
        emit headerDataChanged(Qt::Horizontal, 0, columnas_ - 1);
        if (Filas() > 1) emit dataChanged(index(0, 0), index(Filas() - 2, columnas_ - 1), {Qt::DisplayRole});
    }

    void CambiarFilas(int filas) {
        const int actuales = Filas();
        if (filas > actuales) {
            beginInsertRows({}, actuales - 1, filas - 2);
            while (celdas_.size() < filas) celdas_.append(FilaVacia(columnas_));
            endInsertRows();
        } else if (filas < actuales) {
            beginRemoveRows({}, filas - 1, actuales - 2);
            celdas_.resize(filas);
            endRemoveRows();
        }
    }

    void CambiarColumnas(int columnas) {
        if (columnas > columnas_) {
            beginInsertColumns({}, columnas_, columnas - 1);
            for (QStringList& fila : celdas_) fila.resize(columnas);
            columnas_ = columnas;
            endInsertColumns();
        } else if (columnas < columnas_) {
            beginRemoveColumns({}, columnas, columnas_ - 1);
            for (QStringList& fila : celdas_) fila.resize(columnas);
            columnas_ = columnas;
            endRemoveColumns();
        }
    }

    void InsertarFila(int fila, const QStringList& textos) {
        QStringList nueva = FilaVacia(columnas_);
        for (int c = 0; c < columnas_ && c < textos.size(); ++c) nueva[c] = textos[c];
        beginInsertRows({}, fila - 1, fila - 1);
        celdas_.insert(fila, nueva);
        endInsertRows();
    }

    void QuitarFila(int fila) {
        beginRemoveRows({}, fila - 1, fila - 1);
        celdas_.removeAt(fila);
        endRemoveRows();
    }

private:
    static QStringList FilaVacia(int columnas) { return QStringList(columnas, QString()); }

    QList<QStringList> celdas_;
    int columnas_ = 0;
};

class GridView : public QTableView {
public:
    using QTableView::QTableView;
    using QTableView::keyPressEvent;
    using QTableView::updateGeometries;
};

Grid::Grid(QWidget* parent)
    : QWidget(parent), modelo_(new GridModel(2, 2, this)), vista_(new GridView(this)), anchos_(2, -1), crecen_(2, false) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(vista_);

    vista_->setModel(modelo_);
    vista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vista_->setSelectionMode(QAbstractItemView::SingleSelection);
    vista_->setSelectionBehavior(QAbstractItemView::SelectItems);
    vista_->setTabKeyNavigation(false);
    vista_->setWordWrap(false);
    // The current cell is scrolled into view when it changes (MoveCurrentCell), not
    // while the mouse drags over the grid.
    vista_->setAutoScroll(false);
    vista_->verticalHeader()->hide();
    vista_->verticalHeader()->setDefaultSectionSize(vista_->fontMetrics().height() + 6);
    vista_->horizontalHeader()->setMinimumSectionSize(0);
    vista_->horizontalHeader()->setSectionsClickable(false);
    vista_->horizontalHeader()->setHighlightSections(false);
    vista_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    vista_->installEventFilter(this);
    setFocusProxy(vista_);
    setFocusPolicy(Qt::StrongFocus);

    connect(vista_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& actual, const QModelIndex&) {
                if (!sincronizando_ && actual.isValid()) MoveCurrentCell(actual.row() + FixedRows(), actual.column());
            });
    connect(modelo_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& desde, const QModelIndex& hasta) {
                GrowWithText(desde.row(), hasta.row(), desde.column(), hasta.column());
            });
    connect(modelo_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int desde, int hasta) {
        GrowWithText(desde, hasta, 0, Cols() - 1);
    });
    connect(vista_, &QAbstractItemView::clicked, this, &Grid::Click);
    connect(vista_, &QAbstractItemView::doubleClicked, this, &Grid::DblClick);
    SyncView();
}

Grid::~Grid() = default;

int Grid::Rows() const { return modelo_->Filas(); }

void Grid::setRows(int filas) {
    if (filas < FixedRows()) Fallar(kValorNoValido, "Invalid property value");
    sincronizando_ = true;
    modelo_->CambiarFilas(filas);
    sincronizando_ = false;
    fila_ = std::min(fila_, filas - 1);
    SyncView();
}

int Grid::Cols() const { return modelo_->Columnas(); }

void Grid::setCols(int columnas) {
    if (columnas < 1) Fallar(kValorNoValido, "Invalid property value");
    const int antes = Cols();
    sincronizando_ = true;
    modelo_->CambiarColumnas(columnas);
    sincronizando_ = false;
    anchos_.resize(columnas, -1);
    crecen_.resize(columnas, false);
    for (int c = antes; c < columnas; ++c) ApplyWidth(c);
    columna_ = std::min(columna_, columnas - 1);
    SyncView();
}

void Grid::CheckRow(int fila) const {
    if (fila < 0 || fila >= Rows()) Fallar(kSubindiceFueraDeRango, "Subscript out of range");
}

void Grid::CheckCol(int columna) const {
    if (columna < 0 || columna >= Cols()) Fallar(kSubindiceFueraDeRango, "Subscript out of range");
}

QString Grid::TextMatrix(int fila, int columna) const {
    CheckRow(fila);
    CheckCol(columna);
    return modelo_->Texto(fila, columna);
}

void Grid::setTextMatrix(int fila, int columna, const QString& texto) {
    CheckRow(fila);
    CheckCol(columna);
    modelo_->PonerTexto(fila, columna, texto);
}

QString Grid::Text() const { return modelo_->Texto(fila_, columna_); }

void Grid::setText(const QString& texto) { modelo_->PonerTexto(fila_, columna_, texto); }

void Grid::Clear() { modelo_->Vaciar(); }

void Grid::AddItem(const QString& elemento, int indice) {
    const int fila = indice == -1 ? Rows() : indice;
    if (fila < FixedRows() || fila > Rows()) Fallar(kSubindiceFueraDeRango, "Subscript out of range");
    sincronizando_ = true;
    modelo_->InsertarFila(fila, elemento.split(QLatin1Char('\t')));
    sincronizando_ = false;
    SyncView();
}

void Grid::RemoveItem(int indice) {
    if (indice < FixedRows() || indice >= Rows()) Fallar(kSubindiceFueraDeRango, "Subscript out of range");
    if (Rows() == FixedRows() + 1) Fallar(kUltimaFila, "Cannot remove last non-fixed row");
    sincronizando_ = true;
    modelo_->QuitarFila(indice);
    sincronizando_ = false;
    fila_ = std::min(fila_, Rows() - 1);
    SyncView();
}

int Grid::ColWidth(int columna) const {
    CheckCol(columna);
    const int ancho = anchos_[columna];
    return (ancho < 0 ? vista_->horizontalHeader()->defaultSectionSize() : ancho) * kTwipsPerPixel;
}

void Grid::setColWidth(int columna, int twips) {
    CheckCol(columna);
    if (twips < -1) Fallar(kValorNoValido, "Invalid property value");
    anchos_[columna] = twips < 0 ? -1 : (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
    ApplyWidth(columna);
}

int Grid::TitleWidth(int columna) const {
    CheckCol(columna);
    QHeaderView* cabecera = vista_->horizontalHeader();
    const bool oculta = cabecera->isSectionHidden(columna);
    // A hidden section has no size hint of its own: measure it as if shown.
    QStyleOptionHeader opcion;
    opcion.initFrom(cabecera);
    opcion.text = modelo_->headerData(columna, Qt::Horizontal, Qt::DisplayRole).toString();
    opcion.section = columna;
    opcion.fontMetrics = cabecera->fontMetrics();
    const QSize tamano = cabecera->style()->sizeFromContents(QStyle::CT_HeaderSection, &opcion, QSize(), cabecera);
    return (oculta ? tamano.width() : std::max(tamano.width(), cabecera->sectionSizeHint(columna))) * kTwipsPerPixel;
}

int Grid::ColumnsWidth() const {
    const QHeaderView* cabecera = vista_->horizontalHeader();
    int ancho = 2 * vista_->frameWidth() + vista_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vista_);
    for (int c = 0; c < Cols(); ++c)
        if (!cabecera->isSectionHidden(c)) ancho += cabecera->sectionSize(c);
    return ancho * kTwipsPerPixel;
}

void Grid::setGrowsWithText(int columna, bool crece) {
    CheckCol(columna);
    crecen_[columna] = crece;
    if (crece && Rows() > FixedRows()) GrowWithText(0, Rows() - FixedRows() - 1, columna, columna);
}

void Grid::GrowWithText(int filaDesde, int filaHasta, int desde, int hasta) {
    QHeaderView* cabecera = vista_->horizontalHeader();
    bool crecio = false;
    for (int c = std::max(desde, 0); c <= hasta && c < Cols(); ++c) {
        if (!crecen_[c] || anchos_[c] == 0) continue;
        int necesario = 0;
        for (int f = std::max(filaDesde, 0); f <= filaHasta && f < Rows() - FixedRows(); ++f) {
            if (modelo_->Texto(f + FixedRows(), c).isEmpty()) continue;
            necesario = std::max(necesario, vista_->sizeHintForIndex(modelo_->index(f, c)).width() +
                                                (vista_->showGrid() ? 1 : 0));
        }
        if (necesario <= cabecera->sectionSize(c)) continue;
        anchos_[c] = necesario;
        ApplyWidth(c);
        crecio = true;
    }
    if (crecio) emit ColumnsWidthChanged();
}

void Grid::ApplyWidth(int columna) {
    QHeaderView* cabecera = vista_->horizontalHeader();
    const int ancho = anchos_[columna];
    vista_->setColumnHidden(columna, ancho == 0);
    if (ancho != 0) cabecera->resizeSection(columna, ancho < 0 ? cabecera->defaultSectionSize() : ancho);
}

int Grid::Row() const { return fila_; }

void Grid::setRow(int fila) {
    if (fila < 0 || fila >= Rows()) Fallar(kFilaNoValida, "Invalid Row value");
    MoveCurrentCell(fila, columna_);
}

int Grid::Col() const { return columna_; }

void Grid::setCol(int columna) {
    if (columna < 0 || columna >= Cols()) Fallar(kColumnaNoValida, "Invalid Col value");
    MoveCurrentCell(fila_, columna);
}

void Grid::MoveCurrentCell(int fila, int columna) {
    if (fila == fila_ && columna == columna_) return;
    emit LeaveCell();
    fila_ = fila;
    columna_ = columna;
    SyncView();
    // The current cell is always shown: the operator never types into a cell he cannot see.
    if (fila_ >= FixedRows()) {
        vista_->updateGeometries();
        vista_->scrollTo(modelo_->index(fila_ - FixedRows(), columna_));
    }
    emit EnterCell();
}

void Grid::SyncView() {
    sincronizando_ = true;
    QItemSelectionModel* seleccion = vista_->selectionModel();
    if (fila_ >= FixedRows())
        seleccion->setCurrentIndex(modelo_->index(fila_ - FixedRows(), columna_), QItemSelectionModel::ClearAndSelect);
    else
        seleccion->setCurrentIndex({}, QItemSelectionModel::Clear);
    sincronizando_ = false;
}

int Grid::CellLeft() const {
    const QHeaderView* cabecera = vista_->horizontalHeader();
    int x = vista_->x() + vista_->viewport()->x() - cabecera->offset();
    for (int c = 0; c < columna_; ++c)
        if (!cabecera->isSectionHidden(c)) x += cabecera->sectionSize(c);
    return x * kTwipsPerPixel;
}

int Grid::CellTop() const {
    const int y = fila_ < FixedRows()
                      ? vista_->horizontalHeader()->y()
                      : vista_->viewport()->y() + vista_->verticalHeader()->sectionViewportPosition(fila_ - FixedRows());
    return (vista_->y() + y) * kTwipsPerPixel;
}

int Grid::CellWidth() const {
    const QHeaderView* cabecera = vista_->horizontalHeader();
    return cabecera->isSectionHidden(columna_) ? 0 : cabecera->sectionSize(columna_) * kTwipsPerPixel;
}

int Grid::CellHeight() const {
    const int alto = fila_ < FixedRows() ? vista_->horizontalHeader()->height()
                                         : vista_->verticalHeader()->sectionSize(fila_ - FixedRows());
    return alto * kTwipsPerPixel;
}

int Grid::TopRow() const {
    const int fila = vista_->rowAt(0);
    return fila < 0 ? FixedRows() : fila + FixedRows();
}

void Grid::setTopRow(int fila) {
    if (fila < FixedRows() || fila >= Rows()) Fallar(kFilaNoValida, "Invalid Row value");
    vista_->updateGeometries();
    vista_->verticalScrollBar()->setValue(fila - FixedRows());
}

int Grid::Left() const { return x() * kTwipsPerPixel; }
int Grid::Top() const { return y() * kTwipsPerPixel; }
int Grid::Width() const { return width() * kTwipsPerPixel; }
int Grid::Height() const { return height() * kTwipsPerPixel; }

void Grid::Refresh() {
    vista_->horizontalHeader()->viewport()->update();
    vista_->viewport()->update();
}

void Grid::keyPressEvent(QKeyEvent* evento) { QCoreApplication::sendEvent(vista_, evento); }

bool Grid::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == vista_) {
        if (evento->type() == QEvent::KeyPress) {
            // Every key ends here: none reaches the grid's parent. Tab goes on to
            // the focus chain; the other keys the grid acts on move the current cell.
            auto* tecla = static_cast<QKeyEvent*>(evento);
            if (!TypedKey(tecla)) return true;
            if (EsTabulador(tecla->key())) return false;
            vista_->keyPressEvent(tecla);
            vista_->scrollTo(vista_->currentIndex());
            tecla->accept();
            return true;
        }
        if (evento->type() == QEvent::FocusIn) emit GotFocus();
    }
    return QWidget::eventFilter(objeto, evento);
}

bool Grid::TypedKey(QKeyEvent* evento) {
    bool detenida = false;
    int keyCode = VbKeyCode(*evento);
    if (keyCode != 0) {
        emit KeyDown(keyCode, VbShiftState(evento->modifiers()));
        detenida = keyCode == 0;
    }
    int keyAscii = VbKeyAscii(*evento);
    if (keyAscii != 0) emit KeyPress(keyAscii);
    return !detenida && EsNavegacion(evento->key());
}

}  // namespace ui
