#pragma once

#include <QString>

// The style sheet of the toolkit's menus.
QString MenuStyleSheet();

// The style sheet of the slim scroll bars inside lists and text boxes.
QString ScrollBarStyleSheet();
