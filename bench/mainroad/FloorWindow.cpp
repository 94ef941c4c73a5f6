// The floor: a minimal Qt Widgets program showing one 380 x 250 window; prints when it is painted.
#include <QApplication>
#include <QWidget>

#include "FirstPaint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaintReport report([] { QCoreApplication::exit(0); });
    QWidget window;
    window.resize(380, 250);
    window.show();
    return app.exec();
}
