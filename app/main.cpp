#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QString>

#include "common/WorkingSet.h"
#include "platform/toolkit/ToolkitApplication.h"
#include "shell/StartUp.h"

namespace {

bool HasEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Overlays need global placement, which Wayland does not give: prefer X11 through XWayland.
void ChooseWindowSystem()
{
    if (HasEnv("WAYLAND_DISPLAY") && HasEnv("DISPLAY") && !HasEnv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Qt ends the process with an abort when it cannot open the display; say so and leave cleanly.
void FatalBeforeApplication(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    std::fprintf(stderr, "lumo: cannot open the display: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    // libcurl is loaded and set up by the first transfer that needs it, not here: see
    // platform/system/CurlLibrary.cpp.
    LimitHeapArenas();

    ChooseWindowSystem();
    if (!HasEnv("QT_QPA_PLATFORM") && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) {
        std::fputs("lumo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
        return 1;
    }

    const QtMessageHandler previous = qInstallMessageHandler(FatalBeforeApplication);
    auto* app = new ToolkitApplication(argc, argv); // never destroyed: workers may still run at the end
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("lumo"));
    QApplication::setQuitOnLastWindowClosed(false);

    const int code = StartUp();
    (void)app;
    // Detached workers may still run: leave without running global destructors under them.
    std::fflush(nullptr);
    std::_Exit(code);
}
