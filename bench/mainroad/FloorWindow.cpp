// The floor: a bare Qt Widgets program showing one frameless 380 x 250 window of the program's
// caption. The bench's preloaded probe reports its first paint, as it does the program's.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral(u"LUMO流萤"));
    window.resize(380, 250);
    window.show();
    return app.exec();
}
