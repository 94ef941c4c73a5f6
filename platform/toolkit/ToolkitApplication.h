#pragma once

#include <QApplication>

// The program's QApplication: every event, posted call and timer of the UI thread is
// delivered through notify, which catches what a handler lets escape, says so on standard
// error and goes on (Qt must never unwind through its event loop).
class ToolkitApplication : public QApplication
{
  public:
    ToolkitApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
