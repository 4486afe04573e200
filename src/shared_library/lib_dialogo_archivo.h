#pragma once
// LibDialogoArchivo: the modal open-file dialog. The caller sets the filter, the
// title and the options, shows the dialog and reads the chosen file. The dialog is
// a QFileDialog shown through vb::ShowModal, so tests drive it.
#include <QString>

class LibDialogoArchivo {
public:
    // Error raised on cancel when ErrorAlCancelar is set ("Cancel was selected.").
    static constexpr long kErrCancelado = 32755;

    // Pairs of a description and a pattern list, separated by "|":
    // "Archivos de Imagenes|*.Bmp;*.Jpg". Patterns match regardless of letter case.
    void Filtro(const QString& filtro) { filtro_ = filtro; }
    QString Filtro() const { return filtro_; }
    void Titulo(const QString& titulo) { titulo_ = titulo; }
    QString Titulo() const { return titulo_; }
    // The filter chosen at opening, from 1.
    void IndiceFiltro(int indice) { indiceFiltro_ = indice; }
    int IndiceFiltro() const { return indiceFiltro_; }
    // True: cancelling raises kErrCancelado in the caller.
    void ErrorAlCancelar(bool valor) { errorAlCancelar_ = valor; }
    bool ErrorAlCancelar() const { return errorAlCancelar_; }

    // Shows the dialog. Afterwards NombreArchivo is the chosen file ("" when none)
    // and Cancelado tells whether the operator cancelled.
    void MostrarAbrir();
    QString NombreArchivo() const { return nombreArchivo_; }
    bool Cancelado() const { return cancelado_; }

private:
    QString filtro_;
    QString titulo_;
    int indiceFiltro_ = 1;
    bool errorAlCancelar_ = false;
    QString nombreArchivo_;
    bool cancelado_ = false;
};

LibDialogoArchivo& libDialogoArchivo();
