#pragma once

// Binds the list page's events and the two page switches (cover click, list button) to their
// handlers. Called once by WireMainWindowEvents (UI thread).
void BindListPageEvents();
