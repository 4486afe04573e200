#pragma once
// Window styling and the settings INI "RX724tm.INI" that the programs of the
// suite share: the user's skin, the window icon, the toolbar style, and the
// workstation's print-receipt toggle.
//
// A skin is a Qt style sheet file below the application folder, named as the
// user's "Styles" choice says; a missing file leaves the window's own look.
#include <QString>

class QWidget;

namespace ModGlobal {

// The settings INI, as callers name it.
inline constexpr const char* kArchivoIni = "RX724tm.INI";

// The toolbar style applied by AplicarIconoYEstilo, read at start-up from the
// key "FlatToolbars" of the workstation's section (default 1).
extern double gFlatToolbars;
// The skin number chosen last by AplicarSkin.
extern int gSkin;

// The numeric value of "FlatToolbars" in the section `puesto`.
double LeerFlatToolbars(const QString& puesto);

// The skin of a "Styles" value (1 Vista, 2 Luna, 3 Royale, 4 the iTunes folder
// with its "Normalitunes.ini", any other Office 2007): the path below the
// application folder and the second argument of the load.
struct Skin {
    QString ruta;
    QString argumento;
};
Skin SkinDeEstilo(int estilo);
// The style sheet file of a skin: the file itself, or the folder's file named
// by the second argument.
QString ArchivoSkin(const Skin& skin);

// Gives the window the skin of the Windows user's "Styles" key (section: the
// user name in upper case followed by "Styles"; default 1). Raises error 6 for
// a value beyond a 16-bit number.
void AplicarSkin(QWidget& ventana);

// Gives the window its icon ("varkelo.ico" of the current folder when it has
// none) and, unless its type is FRMMDI, sets StyleBar = gFlatToolbars on its
// toolbar controls Utilvex1, TBarRep1 and Util0011; then lets the pending
// events run, the operator's keys and clicks excepted. Never fails.
void AplicarIconoYEstilo(QWidget& ventana);

// The workstation's print-receipt toggle: section "Configuraciones Personales",
// key gPuestoUsuario followed by "ImprimeReciboPago": the whole-number value
// (default 0; 1 pressed, 0 released), and the button's value written as text.
// A value that the file does not keep holds for the rest of the run (the
// operator told once): the write never fails the window.
int LeerImprimeReciboPago();
void GrabarImprimeReciboPago(int valor);

}  // namespace ModGlobal
