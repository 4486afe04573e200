#pragma once
// The services that the program hands to the folders below it before it
// starts: the lookup driver's part of start-up and the reporter of the
// connection dialog's list.
#include <QString>

// The lookup driver's start-up: the connection string, the definition file's
// path, and the default definitions when the file (in any letter case) is missing.
void PrepararConsultas(const QString& rutaMascara);

// Installs the services; main() calls it first.
void InstalarServicios();

// Qt's own dialogs (the print and file dialogs of the report preview) speak
// Spanish, as the rest of the program: Qt's Spanish translation is installed in
// the application. Returns it, or null when it is not on the machine.
class QTranslator;
QTranslator* InstalarTraduccionQt();
