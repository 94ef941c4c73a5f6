#pragma once

#include <exception>

// The program's own parts throw nothing, but the libraries beneath them may (std::bad_alloc,
// std::ios_base::failure). A worker's procedure and an event handler catch what escapes them
// at their edge and report it here, then go on.

// Says on standard error that the named place ("a worker", "an event handler") ended on the
// exception: each different one once, so that a handler failing on every tick cannot fill the
// terminal.
void ReportEscapedException(const char* where, std::exception_ptr escaped);
