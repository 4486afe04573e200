#pragma once
// Lib_FrmCons3Tree: the modal lookup window that shows the rows of a statement
// (first column a code, second its description) as a tree of codes under one
// root node "Consulta...". The lookup driver fills a ConsultaArbol request and
// calls MostrarConsultaArbol; the operator's choice comes back in the request.
//
// Controls (object names): the search box CmbSearch0 (typing selects the first
// node whose code or description starts with the text; F5 narrows the statement
// on the server by description; Down, Up, Page Down and Page Up go to the tree),
// the tree TreeV, and CmdAceptar (default button), CmdCancelar (Escape) and
// CmdNueva (rebuilds the tree).
//
// Node keys are "A" followed by the row's code as read; the root's key is "A".
// On acceptance the chosen code is verified in its master table, chosen by
// CampoDevuelto: IDFAMILIA (families), IDPOSICION (MA_POSICIONES), CODIGO
// (TA_CCOSTO, then MA_CUENTAS); the stored value is returned.
#include "lookup/coleccion.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

struct ConsultaArbol {
    // Written by the driver.
    QString SQL;
    QString CampoDevuelto;
    bool CheckBoxes = false;
    // Read back by the driver once the window has hidden.
    QVariant ValorDevuelto = QString();
    ColeccionRef Valores;
};

// Creates the window, hands it the request, loads it, shows it modally, copies
// its ValorDevuelto and Valores back into the request and releases it.
void MostrarConsultaArbol(ConsultaArbol& pedido);

class Lib_FrmCons3Tree : public QDialog {
    Q_OBJECT

public:
    explicit Lib_FrmCons3Tree(QWidget* parent = nullptr);
    ~Lib_FrmCons3Tree() override;

    // ---- Public variables -----------------------------------------------------
    QString SQL;                        // rewritten by the family tree and by F5
    QString CampoDevuelto;              // returned column; chooses the verification table
    bool CheckBoxes = false;            // ticks, and acceptance returns every ticked node
    QVariant ValorDevuelto = QString(); // single selection; "" after a cancel
    ColeccionRef Valores;               // check-box mode; null after a cancel

    // ---- Operations -------------------------------------------------------------
    // Creates Valores and builds the tree (errors reported under "FORM_LOAD").
    void Form_Load();
    // The family tree: SQL becomes the fixed family statement, whose third column
    // names each family's parent, unless it is that statement narrowed by F5. A
    // family whose parent is not listed goes under the root.
    void ArmarTreeVFamilias();

    // ---- What the window shows, for its callers and tests -----------------------
    // The node of a key ("A" + code, any letter case); nullptr when none.
    QTreeWidgetItem* Nodo(const QString& clave) const;
    // The key of a node.
    static QString ClaveDe(const QTreeWidgetItem* nodo);
    // The nodes in the order they were added, the root first.
    const QList<QTreeWidgetItem*>& Nodos() const { return nodos_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CrearControles();
    // The builder the statement asks for.
    void ArmarArbol();
    void ArmarTreeVAutomatico();
    // Clears the nodes and adds the expanded root.
    void IniciarArbol();
    void LimpiarNodos();
    // Adds a node under `padre`. A repeated key raises an error that tells the
    // operator which code of which table to fix.
    void AgregarNodo(QTreeWidgetItem* padre, const QString& clave, const QString& texto);
    QTreeWidgetItem* PadrePorPrefijo(const QString& clave) const;
    void BusquedaIncremental();
    void NuevaBusquedaServidor();
    void PropagarMarca(QTreeWidgetItem* nodo);
    void AceptarSeleccion();
    void AceptarMarcados();
    void Aceptar();
    void Cancelar();
    void NuevaBusqueda();

    QComboBox* cmbSearch_ = nullptr;
    QTreeWidget* treeV_ = nullptr;
    QPushButton* cmdAceptar_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
    QPushButton* cmdNueva_ = nullptr;

    QList<QTreeWidgetItem*> nodos_;
    QHash<QString, QTreeWidgetItem*> porClave_;  // lower-case key -> node
    QString SQLBase;
    QString SQLCola;
    bool propagando_ = false;
};
