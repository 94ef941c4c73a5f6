#pragma once

#include <optional>
#include <string>
#include <string_view>

// A program's Exec value in a desktop entry: the path as one quoted argument, escaped so that
// no character of it (blank, quote, "%", "$", "\", "`", line break) can change the command.
std::string DesktopExecValue(std::string_view programPath);

// The text of a desktop entry that starts the program, shown with the icon of that name from
// the icon theme; all arguments are UTF-8. Nothing when one of them is not valid UTF-8 (a
// desktop entry is UTF-8 throughout).
std::optional<std::string> DesktopEntryText(std::string_view name, std::string_view comment,
                                            std::string_view programPath, std::string_view icon);

// Writes the entry file in place of any earlier one, executable (0755) as desktops want of a
// trusted launcher; false when it could not be written.
bool WriteDesktopEntry(const std::string& filePath, std::string_view text);
