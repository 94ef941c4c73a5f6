#pragma once

#include <QAbstractButton>

#include <gtest/gtest.h>

#include "platform/toolkit/BaseControl.h"

// Clicks a toolkit button's widget as the mouse would: its click handler runs, and returns
// only when that handler has (a handler that waits pumps events meanwhile).
inline void ClickButton(BaseControl& control)
{
    auto* button = qobject_cast<QAbstractButton*>(control.Widget());
    ASSERT_NE(button, nullptr);
    button->click();
}
