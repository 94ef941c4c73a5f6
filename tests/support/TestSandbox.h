#pragma once

// Points HOME, the XDG folders and LUMO_PROGRAM_DIR of this process at a new temporary folder
// (LUMO_TEST_SANDBOX names it); nothing when LUMO_TEST_KEEP_ENV is set.
void MakeTestSandbox();
