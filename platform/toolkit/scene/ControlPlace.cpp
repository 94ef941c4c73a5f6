/*
 * Reports where the control a handle names shows on its host, read from the view its state points
 * to; a control whose view is gone gives the default place with a null host.
 */
#include "platform/toolkit/scene/ControlPlace.h"

#include <QWidget>

#include "platform/toolkit/scene/ControlHost.h"
#include "platform/toolkit/model/ControlState.h"

ControlPlace PlaceOf(EngineHandle control)
{
    auto s = FindControl(control);
    const ControlView* v = s ? s->view.data() : nullptr;
    if (!v)
        return {};
    QWidget& host = v->Host().Widget();
    return {.host = &host,
            .rect = v->HostRect(),
            .shownRect = v->ShownHostRect(),
            .shown = host.isVisible() && v->IsVisible(),
            .enabled = v->IsEnabled(),
            .text = v->ShownText(),
            .toolTip = v->ToolTip()};
}
