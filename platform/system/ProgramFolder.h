#pragma once

#include <string>

// The folder the program keeps its files in (collection, lyrics cache, downloads), as a UTF-8
// path without a trailing slash: $LUMO_PROGRAM_DIR when set; else the executable's folder when
// it is writable (a portable copy); else $XDG_DATA_HOME/lumo. The folder is made when missing.
std::string ProgramFolder();

// The folder holding the running executable (UTF-8, no trailing slash), "" when unknown.
std::string ExecutableFolder();
