#pragma once

#include <string>

// The collection file "Collection" in the program folder and CollectionList, kept alike.

// The file's path (UTF-8).
std::string CollectionFilePath();

// Reads the file into CollectionList: the file's rows numbered 1 to n, unmarked, followed by
// rows added since the last save that the file does not hold yet. A missing file changes
// nothing. A file of more than MostCollectionRows rows brings only the first, says so on
// standard error, and is not saved over while the program runs. Any thread.
void LoadCollectionFile();

// Writes CollectionList to the file in one atomic replace, or deletes the file when the list is
// empty. One save at a time, each writing the rows the list holds when it takes its turn; a
// save before the file was ever read reads it first, so the file's songs are never lost to a
// song collected during the start-up. Any thread. Whether the file now holds the rows.
bool SaveCollectionFile();
