#pragma once
// Lib_FrmCons3: the modal list lookup window. The lookup driver writes its public
// variables, calls Form_Load, shows it through vb::ShowModal, reads ValorDevuelto,
// Valores and Cantidades after it hides and calls Form_Unload.
//
// Controls (object names): CmdNuevo, Label1, CmdTodos, picFields (holding the
// search boxes CmbSearch0, CmbSearch1, ... one per column, each with its column's
// field in the "DataField" property, and the list ListView1), HScroll1, Frame1
// with CmdAceptar (default button), CmdCancelar (Escape) and CmdNueva.
//
// Rows: the window shows the first rows of the query at once and reads the rest
// while it is open, a slice at a time between the operator's keys; whatever needs
// the whole list (sorting, ticking all, accepting ticked rows, the row count)
// reads the rest first. A search that finds nothing among the rows read so far is
// tried again as more arrive, until the operator chooses a row himself; accepting
// and the arrow keys of a search box first read the rows that search needs.
//
// Keys: typing in a search box selects the first row whose column starts with the
// text; F5 in a search box narrows the query on the server, on the column itself
// (never on the title an alias gave it), starting from the query as given, before
// the data layer rewrote it, so that what is read stays what the query reads; a
// query the database refuses is told once, by the data layer, and leaves the list
// empty; Down, Up, Page Down and
// Page Up go to the list and move its selection; in the list, letters and digits go on to the last search
// box used, Enter accepts, Space ticks (check-box mode), Insert, Shift+Insert and
// Delete change the quantity (quantity mode); F12 reports the selected article as
// missing from stock; Escape cancels.
#include "lookup/coleccion.h"
#include "platform/vb/currency.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class QTreeView;
class QWidget;
class ModeloLista;
class DB_Dll;

namespace ado {
class Recordset;
}

class Lib_FrmCons3 : public QDialog {
    Q_OBJECT

public:
    explicit Lib_FrmCons3(QWidget* parent = nullptr);
    ~Lib_FrmCons3() override;

    // ---- Public variables -----------------------------------------------------
    QVariant StkNivel1;
    QVariant StkNivel2;
    QVariant StkNivel3;
    QVariant StkNivel4;
    QString MuestraStock;
    QString SQL;
    QString CampoDevuelto;
    ColeccionRef CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;
    QVariant ValorDevuelto = QString();
    QString FiltroInicial;
    QString CampoBusqueda;
    bool OrdenarPorLwv = false;
    ColeccionRef Valores;
    ColeccionRef Cantidades;
    bool UsaCantidades = false;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;
    bool UsarUDBC = false;

    // ---- Operations -------------------------------------------------------------
    // Builds the list from SQL (errors reported under "FORM_LOAD").
    void Form_Load();
    // Writes the widths when GrabarCfg is set, empties the list.
    void Form_Unload();
    // The search boxes over their columns; list, box and window widths.
    void CalcularAncho();
    // Column widths from the width file.
    void LeerAnchosColumnas();
    // Rewrites the width file with the current widths (only when GrabarCfg is set).
    void GrabarAnchosColumnas();
    // Number (1-based) of the first row, in list order, whose column (0 or less:
    // the first, j: the j+1th) starts with the trimmed text, any letter case; 0 when none.
    // Reads the rows not read yet when the ones read hold no match.
    long Busqueda(long Clave, const QString& QueValor);
    // Number (1-based) of the first column whose trimmed header equals the trimmed
    // name, any letter case; 0 when none.
    int IndiceColumna(const QString& Columna) const;

    // The list, for the option lists that fill it themselves. Each column comes
    // with its search box, whose data field is `campo` (the title when empty).
    void LimpiarColumnas();
    void AgregarColumna(const QString& titulo, double anchoTwips, const QString& campo = {});
    void AgregarFila(const QStringList& celdas, bool marcada);
    void MarcarTodas(bool marcada);
    void setCasillas(bool casillas);
    // These three read the rows not read yet first.
    int Filas();
    bool Marcada(int fila);  // 1-based
    // The text of row `fila` (1-based) in column `columna` (1-based).
    QString TextoCelda(int fila, int columna);
    // True while rows of the query are still being read into the list.
    bool LeyendoFilas() const { return lectura_ != nullptr; }
    // Reads the rows not read yet, all at once.
    void TerminarLectura();
    // The selected row (1-based), 0 when none.
    int FilaSeleccionada() const;
    void SeleccionarFila(int fila);

    // ---- Text rules of the window, without widgets --------------------------------
    // The table named after the first "from" of the query ("" with two blanks after it).
    static QString TablaDeSentencia(const QString& sentencia);
    // The F5 re-query: the query narrowed by the search box's column (the query's
    // own expression for it, lookup::ExpresionDeColumna) and text. SQLBase and
    // SQLCola receive the query's head and its trailing "order by" / "group by"
    // clause, found among the query's own words (never inside a quoted text); a
    // plain column name takes the article view's qualifier. `texto` loses its "*"
    // (replaced by "%") without CfgUsaConsultaLIKE.
    static QString SentenciaNuevaBusqueda(const QString& sentencia, QString& SQLBase, QString& SQLCola,
                                          const QString& campo, QString& texto, bool usaLike);
    // The sibling program that maintains the table ("SHELL:" and its name) and the
    // additional parameter it is started with.
    static QString ProgramaMantenimiento(const QString& tabla, QString& parametro);
    // The stock colour of an article row from its reorder point and stock.
    static QVariant ColorDeStock(vb::Currency puntoPedido, vb::Currency stock, const QVariant& nivel1,
                                 const QVariant& nivel2, const QVariant& nivel3, const QVariant& nivel4);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void CrearControles();
    QComboBox* CmbSearch(int indice);
    QComboBox* CargarCmbSearch(int indice);
    // One column and one search box per field of the recordset.
    void Encolumnar(ado::Recordset& rs);
    // One row per record, from the current one to the end, or until `filas` rows
    // or `milisegundos` have gone by (0: no limit). True when records remain.
    bool Leer(ado::Recordset& rs, int filas = 0, int milisegundos = 0);
    // One slice of the rows still to read; the recordset is closed after the last.
    void LeerTramo();
    void CerrarLectura();
    QVector<double> AnchosColumnas() const;
    void UbicarCampos();
    void BusquedaIncremental(int indice);
    // Reads the rows the waiting search needs (until its first match, or all) and
    // selects the match.
    void TerminarBusquedaPendiente();
    void NuevaBusquedaServidor(int indice);
    bool TeclaLista(int tecla, Qt::KeyboardModifiers modificadores);
    void CambiarCantidad(int tecla, Qt::KeyboardModifiers modificadores);
    void InformarFaltante();
    QString ValorEnColumna(int fila, const QString& columna) const;
    void Aceptar();
    void Cancelar();
    void NuevaBusqueda();
    void Nuevo();
    void OrdenarPorColumna(int columna);
    void AjustarBotones();

    // Controls.
    QPushButton* cmdNuevo_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* cmdTodos_ = nullptr;
    QWidget* areaCampos_ = nullptr;
    QWidget* picFields_ = nullptr;
    QList<QComboBox*> cmbSearch_;
    QTreeView* listView1_ = nullptr;
    ModeloLista* modelo_ = nullptr;
    QScrollBar* hScroll1_ = nullptr;
    QFrame* frame1_ = nullptr;
    QPushButton* cmdAceptar_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
    QPushButton* cmdNueva_ = nullptr;

    // The query's recordset while its rows are still being read.
    struct Lectura;
    std::unique_ptr<Lectura> lectura_;
    QTimer* temporizadorLectura_ = nullptr;
    int busquedaPendiente_ = -1;  // the search box whose search waits for more rows
    bool seleccionPropia_ = false;  // the window itself is selecting a row

    // Private state.
    bool EsConsultaArticulos = false;
    QString SQLInicial;
    QString SQLBase;
    QString SQLCola;
    QString TablaConsulta;
    int IndiceBusquedaActiva = 0;
    int columnaOrden_ = 0;
    Qt::SortOrder orden_ = Qt::AscendingOrder;
    double anchoCampos_ = 0;  // picFields, in twips
};
