#pragma once

#include <QRect>
#include <QString>

#include "platform/toolkit/model/ToolkitTypes.h"

class QWidget;

// Where and how a control shows, as its host window draws it and hands it the mouse
// (UI thread; for tests and the toolkit's own use).
struct ControlPlace
{
    QWidget* host = nullptr; // the host window's widget; null while the control has no view
    QRect rect;              // in host coordinates
    QRect shownRect;         // the part its ancestors and the host let show
    bool shown = false;      // it, its ancestors and the host are visible
    bool enabled = false;    // it and its ancestors are enabled
    QString text;            // the text it draws
    QString toolTip;
};

// The place of the control the handle names; an empty place for none.
ControlPlace PlaceOf(EngineHandle control);
