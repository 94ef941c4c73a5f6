/*
 * Passes every UI event through a try block, so an exception from a handler is reported and the
 * event counts as unhandled.
 */
#include "platform/toolkit/ToolkitApplication.h"

#include <exception>

#include "platform/system/EscapedException.h"

ToolkitApplication::ToolkitApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool ToolkitApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportEscapedException("an event handler", std::current_exception());
        return false;
    }
}
