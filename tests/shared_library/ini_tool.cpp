// Reads or writes INI keys from a process of its own:
//   mv_ini_tool write <file> <section> <key> <value> [<times>]
//   mv_ini_tool read <file> <section> <key> <default>   (prints the value)
// With <times>, the keys <key>1 to <key><times> are written one after another,
// each with <value>. A write that the file does not keep ends the tool with 1.
// With MV_INI_TOOL_ESPERA_MS set, a write waits that many milliseconds at most
// for the writers' lock instead of the program's own bound: the tests that run
// several writers at once to see that none loses a write set it, so that a
// loaded machine that keeps one writer in its turn longer fails no write.
// With MV_INI_TOOL_PARAR set to a step of a write ("turno", "lugar", "alargado", "escrito", "acortado";
// see files::testing::SetWriteStep), the first write that gets there writes
// the step's name and a line end to the standard output and waits for the end
// of the standard input before it goes on: a test stops or kills it there.
#include "platform/files/own_files.h"
#include "shared_library/lib_ini.h"
#include "platform/files/testing/seams.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool veces = true;
    const int n = args.size() == 7 ? args[6].toInt(&veces) : 0;
    if ((args.size() != 6 && args.size() != 7) || (args[1] != "read" && args[1] != "write") ||
        (args.size() == 7 && (args[1] != "write" || !veces || n < 1))) {
        std::fputs("usage: mv_ini_tool read|write <file> <section> <key> <value-or-default> [<times>]\n", stderr);
        return 2;
    }
    if (const char* parar = std::getenv("MV_INI_TOOL_PARAR")) {
        files::testing::SetWriteStep([parar, hecho = false](const char* paso) mutable {
            if (hecho || std::strcmp(paso, parar) != 0) return;
            hecho = true;
            const std::string linea = std::string(paso) + '\n';
            if (::write(STDOUT_FILENO, linea.data(), linea.size()) < 0) return;
            char c;
            while (::read(STDIN_FILENO, &c, 1) > 0) {
            }
        });
    }
    if (const char* espera = std::getenv("MV_INI_TOOL_ESPERA_MS"))
        files::testing::SetWaitBound(std::atoll(espera));
    if (args[1] == "read") {
        std::fputs(libIni().LeerIni(args[2], args[3], args[4], args[5]).toUtf8().constData(), stdout);
        return 0;
    }
    if (n == 0) return libIni().EscribirIni(args[2], args[3], args[4], args[5]) ? 0 : 1;
    for (int i = 1; i <= n; ++i)
        if (!libIni().EscribirIni(args[2], args[3], args[4] + QString::number(i), args[5])) return 1;
    return 0;
}
