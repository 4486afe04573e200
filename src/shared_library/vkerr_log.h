#pragma once
// The error log VKERR.LOG shared by the program's two error reporters: the message
// text, the box title, the answer words and the line format, and the file itself.
//
// A line: "MM-dd-yyyy HH:mm:ss Rutina: - <routine> Mensaje <message> Respondió : <word>"
// (no routine part when the caller gave no routine), in Windows-1252, ended by CR LF;
// one line per report, whatever the words of the report hold.
#include <QDateTime>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace VkErrLog {

// "Ha ocurrido el Siguiente Error (<number>) <description trimmed>".
QString TextoMensaje(long numero, const QString& descripcion);
// The error's source, " - " and the routine when there is one, then
// " Aviso al operador!!! - <aviso> " (2 for the global reporter, 5 for the database one).
QString Titulo(const QString& origen, const std::optional<QString>& rutina, int aviso);
// 4 "Reintentar", 5 "Ignorar", 3 "Abortar", 2 "Cancelar", 6 "Sí", 7 "No", else "".
QString PalabraRespuesta(int respuesta);
// One log line, without its line end: a line break inside the routine or the
// message is written as a blank.
QString Linea(const QDateTime& momento, const std::optional<QString>& rutina, const QString& mensaje, int respuesta);

// The log file opened for appending, created with `modo` when missing. The file is
// never opened through a symbolic link and must be a regular file; one with a
// second name (hard link) first gets a copy of its own, so that the other name is
// never written (files::OpenSeparating). When it cannot be opened the
// object stays closed and writes nothing, and the operator is told once why.
class Archivo {
public:
    explicit Archivo(const QString& ruta, mode_t modo = 0600);
    ~Archivo();
    Archivo(const Archivo&) = delete;
    Archivo& operator=(const Archivo&) = delete;

    bool Abierto() const { return fd_ >= 0; }
    // Appends the line and CR LF in one write; false when nothing could be written.
    bool Escribir(const QString& linea);

private:
    int fd_ = -1;
};

}  // namespace VkErrLog
