/*
 * Gives this process's age in milliseconds by comparing its start time in /proc/self/stat with the
 * boot clock, which that start time is counted on.
 */
#pragma once

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

// Milliseconds since this process was started (from /proc/self/stat and the boot clock).
inline double ProcessAgeMs()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    // Leaves field 22, the start time in clock ticks since boot, in field; counting begins after
    // the name's closing parenthesis at field 3.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double startMs = std::stod(field) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - startMs;
}
