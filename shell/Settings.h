#pragma once

#include <string>
#include <string_view>

// The settings file: $XDG_CONFIG_HOME/lumo/lumo.ini, section "配置文件", GBK keys and values.
// Every read and write is one step under one process-wide lock; a write replaces the file atomically.

// The key's text, or the default when the file or the key is missing; at most 10,239 bytes. A
// file that cannot be read (a folder in its place) counts as missing, and so does one of more
// than 4 MB, which is said once on standard error.
std::string ReadSetting(std::string_view key, std::string_view def);

// The key's text read as an integer by the settings rule (SettingTextToInt).
int ReadSettingInt(std::string_view key, std::string_view def);

// The leading decimal number of a setting text (after blanks and a sign); 0 when there is none.
int SettingTextToInt(std::string_view text);

// Writes the key at once, making the settings folder when it is missing. Refuses (false) a key
// or value that holds CR, LF or NUL, and a key that is empty or holds "=" or starts with "[".
bool WriteSetting(std::string_view key, std::string_view value);

// Makes the settings folder (and any missing parent) when it is not a directory.
void EnsureSettingsFolder();

// The settings file's path (UTF-8).
std::string SettingsFilePath();

// Removes the temporary files a writer killed half-way left beside the settings file. Called at
// the start, once this copy holds the single instance, so no writer of ours is running.
void RemoveStaleSettingsTemporaries();
