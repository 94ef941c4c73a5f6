#pragma once

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/toolkit/controls/BaseControl.h"
#include "platform/toolkit/scene/ControlPlace.h"
#include "platform/toolkit/scene/CustomView.h"
#include "tests/support/ToolkitHost.h"

// Controls are drawn by their host window and take the mouse from it: these reach a control
// the way the listener does, through the host window's widget (UI thread).

// Where the control shows on its host, as the host draws it and hands it the mouse.
inline ControlPlace Place(const BaseControl& control)
{
    return PlaceOf(control.GetHandle());
}

// Whether the control has been built (its host draws it).
inline bool IsBuilt(const BaseControl& control)
{
    return Place(control).host != nullptr;
}

// Whether the control, its ancestors and its host are visible.
inline bool IsShown(const BaseControl& control)
{
    return Place(control).shown;
}

// Sends a mouse event to the control's host at a point of the control (control coordinates),
// as the window system would.
inline void SendMouseTo(const BaseControl& control, QEvent::Type type, QPoint at,
                        Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = Qt::NoButton)
{
    const ControlPlace place = Place(control);
    ASSERT_NE(place.host, nullptr) << "the control has no view";
    SendMouse(place.host, type, place.rect.topLeft() + at, button, held);
}

// Clicks the middle of the control's shown part with real mouse events on its host window.
inline void ClickPlace(const ControlPlace& place, Qt::MouseButton button = Qt::LeftButton)
{
    ASSERT_NE(place.host, nullptr) << "the control has no view";
    ASSERT_TRUE(place.shown) << "the control does not show";
    QTest::mouseClick(place.host, button, {}, place.shownRect.center());
}

inline void ClickControl(const BaseControl& control, Qt::MouseButton button = Qt::LeftButton)
{
    ClickPlace(Place(control), button);
}

// The control's pixels as its host window shows them.
inline QImage GrabControl(const BaseControl& control)
{
    const ControlPlace place = Place(control);
    return place.host ? place.host->grab(place.shownRect).toImage() : QImage();
}

// The picture a custom control last painted, null without one.
inline QImage PictureOf(const BaseControl& control)
{
    const CustomView* view = CustomViewOf(control.GetHandle());
    return view ? view->Picture() : QImage();
}
