// Reads or writes one INI key from a process of its own:
//   mv_ini_tool write <file> <section> <key> <value>
//   mv_ini_tool read <file> <section> <key> <default>   (prints the value)
#include "platform/vb/vb_error.h"
#include "shared_library/lib_ini.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6 || (args[1] != "read" && args[1] != "write")) {
        std::fputs("usage: mv_ini_tool read|write <file> <section> <key> <value-or-default>\n", stderr);
        return 2;
    }
    if (args[1] == "write") {
        try {
            libIni().EscribirIni(args[2], args[3], args[4], args[5]);
        } catch (const vb::VbError& e) {
            std::fputs(e.what(), stderr);
            return 1;
        }
    } else {
        std::fputs(libIni().LeerIni(args[2], args[3], args[4], args[5]).toUtf8().constData(), stdout);
    }
    return 0;
}
