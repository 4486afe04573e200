#pragma once
// FrmArtAlta: the article quick-entry window. It registers an article that the
// article master does not hold, starting from its barcode, or shows and updates
// the one that holds it. The window keeps its values in a Ventana; its widgets
// show that state and every handler reads the widgets into it first.
#include "articles/frm_art_alta_estado.h"
#include "articles/maestro_articulos.h"
#include "shared_library/lib_controles.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class LibDialogoArchivo;

namespace FrmArtAlta {

// Window sizes are kept in twips; a pixel is 15 twips.
inline constexpr int kTwipsPorPixel = 15;

// The picture box: its own picture, shown unscaled from the top left corner and
// cut off at the edges, and a drawing surface painted over it.
class CajaImagen : public QWidget {
public:
    explicit CajaImagen(QWidget* parent = nullptr);
    const QImage& Picture() const { return picture_; }
    // A new picture also wipes what was drawn.
    void SetPicture(const QImage& picture);
    void Cls();
    // Draws `imagen` stretched to `ancho` x `alto` twips at (`x`, `y`) twips.
    void PaintPicture(const QImage& imagen, float x, float y, float ancho, float alto);
    // What the box shows: the picture with the drawing over it.
    QImage Captura() const;
    // The outer size in twips.
    int WidthTwips() const { return width() * kTwipsPorPixel; }
    int HeightTwips() const { return height() * kTwipsPorPixel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QImage dibujo_;
};

class Formulario : public QDialog, public VentanaMaestro {
public:
    explicit Formulario(QWidget* parent = nullptr);
    ~Formulario() override;

    // The window's values; a caller that changes them directly calls Mostrar().
    Ventana& Estado() { return v_; }
    // Shows the state in the widgets.
    void Mostrar();

    // Public members for an opener (the flags live in the state).
    bool pAceptar() const { return v_.pAceptar; }
    QString CodArtNuevo() const { return v_.CodArtNuevo; }
    void CodArtNuevo(const QString& codigo) { v_.CodArtNuevo = codigo; }
    void pIdLista(const QString& lista) { v_.pIdLista = lista; }
    // Takes effect on the banner only when set before the first showing.
    void DesdeConsulta(bool valor) { v_.DesdeConsulta = valor; }

    void AsignarDatos();
    void VerRelacion();
    void AsignarFoto(const QString& ruta);
    void Inicializa();
    void PonerCodigo();
    void CmdAlta_Click();
    void CmdCancelar_Click();
    void CmdMaestro_Click();
    // The rule of the field named `campo` (letter case ignored) over its text.
    void CampoValida(const QString& campo);
    void EnfocaProveedor();
    void DescargarImagen();
    void Escalar_Imagen(const QImage& imagen, CajaImagen& destino);
    void ConsultarCampo();
    void CmdGoogle_Click();
    void CmdPegar_Click();
    void CmdBuscar1_Click();
    void CmdQuitar1_Click();

    // The picture server (scheme and host) of the download.
    static QString ServidorImagenes();
    static void PonerServidorImagenes(const QString& base);
    // The web search engine, ending in "/".
    static const QString kBuscadorWeb;

    // VentanaMaestro.
    QString TextoProceso() const override;
    void PonerTextoProceso(const QString& texto) override;
    void PonerFondoProceso(const QColor& color) override;
    void RefrescarProceso() override;
    QString TextoCampo(const QString& campo) const override;
    void PonerTextoCampo(const QString& campo, const QString& texto) override;
    void EnfocarCampo(const QString& campo) override;
    void PonerEtiqueta(const QString& campo, const QString& texto) override;
    QString ElCodigo(const QString& tabla, QString& descripcion) override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void reject() override;

private:
    void Construir();
    void Cargar();
    void LeerControles();
    void AnalizarTecla(int tecla);
    void CampoTeclaAbajo(int indice, int tecla);
    void CampoEnfocado(int indice, Qt::FocusReason razon);
    void CampoDesenfocado(int indice, Qt::FocusReason razon);
    // The rule of the focused box, as when the focus leaves it.
    void ValidarCampoEnfocado();
    QLineEdit* Campo(const QString& campo) const;
    // Removes the file that the paste wrote, if any.
    void QuitarTemporal();
    // Refuses, with a message and the focus named, an amount the save cannot store.
    bool ImportesGrabables();
    void Ocultar(int resultado);

    Ventana v_;
    ControlArray txtFields_, TxtDesc_, lblDesc_;
    QList<bool> validar_;  // the causes-validation flag of each txtFields box
    int gIndiceFoco = 0;
    bool cargado_ = false;
    bool retailAplicado_ = false;
    bool grabando_ = false;  // CmdAlta_Click is running
    ado::Recordset gRsArticulo;
    ado::Recordset gRsCodigo;
    QImage imglogo_;
    QString temporal_;  // the paste's file, of this window alone; empty when there is none
    std::unique_ptr<LibDialogoArchivo> gDialogoArchivo;
    std::unique_ptr<ClienteMaestro> maestro_;

    QLabel* Label1_ = nullptr;
    QLabel* lblMensaje_ = nullptr;
    QLabel* LblProceso_ = nullptr;
    QLabel* lblPreciosIva_ = nullptr;
    QLabel* lblPrecio_ = nullptr;
    QLabel* lblUtilidad_ = nullptr;
    QLabel* lblPorcentajeUtilidad_ = nullptr;  // the "%" after the margin
    QCheckBox* chkExento_ = nullptr;
    CajaImagen* PicLogo_ = nullptr;
};

// The window's default instance, created on first use.
Formulario& frmArtAlta();

// The web search address of a description: its words, percent-encoded, joined by "+".
QString DireccionBusqueda(const QString& descripcion);

}  // namespace FrmArtAlta
