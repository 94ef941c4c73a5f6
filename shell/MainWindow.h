#pragma once

// Fills the bound main window: pages, hot-chart tabs, toolbar, player panel, song information
// page, channel paging, list page, settings menu and tray icon; gives the caption buttons their
// tips and handlers, keeps the base caption and starts the start-up workers. Called once by
// start-up (UI thread), after the main window is bound and before its events are wired.
void BuildMainWindow();

// The builders BuildMainWindow runs, in its order (UI thread).
void BuildHotListTabs(); // the six pages, the player panel's box and the three chart tabs
void BuildToolbar();
void BuildPlayerPanel();
void BuildInfoPanel();
void BuildChannelNav();
