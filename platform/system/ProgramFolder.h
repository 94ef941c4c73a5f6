#pragma once

#include <string>

// The folder the program keeps its files in (collection, lyrics cache, downloads), as a UTF-8
// path without a trailing slash: $LUMO_PROGRAM_DIR when set; else the executable's folder when
// it is the user's own to write (a portable copy); else $XDG_DATA_HOME/lumo. The folder is
// made when missing.
std::string ProgramFolder();

// Whether the executable's folder may serve as the program folder: it belongs to the user, who
// may write it, and no one else may. A folder others can write would let them plant or swap
// the collection and the songs; an installed copy's folder (root's, or read-only) is no
// portable copy, for root neither.
bool IsPortableFolder(const std::string& folder);

// The folder holding the running executable (UTF-8, no trailing slash), "" when unknown.
std::string ExecutableFolder();
