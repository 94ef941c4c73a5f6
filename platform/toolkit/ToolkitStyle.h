#pragma once

#include <QString>

// The style sheet of the toolkit's menus.
QString MenuStyleSheet();
