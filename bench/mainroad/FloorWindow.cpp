// The floor: a minimal Qt Widgets program showing one 380 x 250 window; prints its age when shown.
#include <cstdio>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "ProcessAge.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(380, 250);
    window.show();
    QTimer::singleShot(0, [] {
        std::printf("shown=%.1f\n", ProcessAgeMs());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
