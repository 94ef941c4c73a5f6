#include <QApplication>

// Placeholder until start-up lands: brings up Qt and leaves.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
