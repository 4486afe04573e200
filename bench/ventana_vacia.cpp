// The start-up bench's comparison: a plain Qt Widgets program that shows an empty
// main window and waits until it is ended.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow ventana;
    ventana.show();
    return QApplication::exec();
}
