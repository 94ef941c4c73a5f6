#pragma once

#include <string>

// The shell's use of the server script: the update check and installation id at
// start, the status tooltip of the Report button, notices and the remote shut-down.

// Worker run once at start: update box, installation id, start ping, first status, heartbeat timer.
void CheckForUpdate();

// Worker: refreshes the Report button's status tooltip and acts on the current notice.
void RefreshServerStatus();

// The heartbeat timer's procedure (UI thread): starts RefreshServerStatus on a new worker.
void StartStatusThread();

// The installation id the script issued ("" until it has issued one).
std::string InstallId();

// "LUMO流萤 3.6": the caption and version, first line of every status tooltip.
extern const char* const AboutText;
