#pragma once

// Puts the program's launcher on the desktop at the first start and again after the version or
// the program's folder has changed; a worker procedure started once per run, never waited for.
void FirstStartSetup();
