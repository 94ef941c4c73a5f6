#pragma once

// The names of the program's window timers. A timer is started in one file and stopped in several
// (every way of changing the song stops the player's tick), so each name is kept once, here: a name
// mistyped in one place would leave its timer running.

// The player's 500 ms tick on the main window: time, lyrics line and song end.
inline constexpr const char* PlayerTickTimer = "时钟";

// The server script's status call on the main window, every two minutes.
inline constexpr const char* HeartbeatTimer = "心跳";

// The scroll step of the bullet comments' window (its period: BulletScrollPeriodMs, playback/BulletLayout.h).
inline constexpr const char* BulletScrollTimer = "弹幕";

// The 500 ms progress poll of a download on the main window.
inline constexpr const char* DownloadTimer = "下载时钟";
