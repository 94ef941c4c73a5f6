#pragma once

#include <functional>
#include <utility>

class FakeService;

// What the benchmarks that play a station share: fresh folders, a pumping wait, the main
// window as start-up makes it and the first channel's tile ready to start.

// The variables that place a sandbox's folders, and the folders' names in it.
extern const std::pair<const char*, const char*> SandboxFolders[6];

// A fresh home, settings, data and program folder for the process and its children.
void UseFreshSandbox();

// Runs the event loop until done() or the time-out.
void Pump(const std::function<bool()>& done, int timeoutMs);

// The main window as start-up makes it, built and shown.
void ShowMainWindow();

// Gives the station slot 1 the fake's first channel, as the channel page would.
void PutFirstChannelInSlotOne();

// The process's resident and peak memory in MB and its thread count, from /proc/self/status.
double RssMb();
double PeakRssMb();
int ThreadCount();

// The bytes malloc's main arena has handed out and not had back, in MB: beside the RSS it
// tells a growing heap from pages the allocator keeps (the workers' arenas are not counted).
double HeapInUseMb();
