#pragma once

#include <string>
#include <string_view>

#include <cstddef>

// The settings file: $XDG_CONFIG_HOME/lumo/lumo.ini, section "配置文件", GBK keys and values.
// Every read and write is one step under one process-wide lock; a write replaces the file
// atomically, beside the file a link at its place leads to, keeping the file's mode.
//
// A file that cannot be read whole (more than 4 MB, a folder or a FIFO in its place, a read
// error) counts as missing, and one the listener made read-only is read as usual; neither is
// ever written. Both are said once on standard error, and what this run writes then holds in
// memory until the run ends.

// The most bytes of a value a read returns (the reader's buffer of 10,240 bytes, less its end).
constexpr std::size_t MaxSettingValueBytes = 10239;

// The key's text, or the default when the file or the key is missing; at most 10,239 bytes.
std::string ReadSetting(std::string_view key, std::string_view def);

// The same, cut at maxBytes instead (for values stored in a longer form than they have).
std::string ReadSettingUpTo(std::string_view key, std::string_view def, std::size_t maxBytes);

// The key's text read as an integer by the settings rule (SettingTextToInt, common/TextUtils).
int ReadSettingInt(std::string_view key, std::string_view def);

// Writes the key at once, making the settings folder when it is missing. Refuses (false) a key
// or value that holds CR, LF or NUL, and a key that is empty or holds "=" or starts with "[".
// False too when the file was not written (then the value holds for this run where the file
// could not take it, as above).
bool WriteSetting(std::string_view key, std::string_view value);

// Writes the key only while it still holds expected, in one step: a value rewritten in
// another form never takes the place of one written meanwhile. Whether it was written.
bool ReplaceSettingIf(std::string_view key, std::string_view expected, std::string_view value);

// Makes the settings folder (and any missing parent) when it is not a directory.
void EnsureSettingsFolder();

// The settings file's path (UTF-8); "" when the user has no home folder.
std::string SettingsFilePath();

// Removes the temporary files a writer killed half-way left beside the settings file. Called at
// the start, once this copy holds the single instance, so no writer of ours is running.
void RemoveStaleSettingsTemporaries();
