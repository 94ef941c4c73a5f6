#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

// One field of /proc/self/status, in kB (-1 when missing).
inline long ProcessStatusKb(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(name.size()));
    return -1;
}

// How far the resident memory rose above its level at the start while fn ran, in MB: the
// kernel's high-water mark is reset first (Linux's clear_refs "5"). Where it cannot be reset,
// fn runs and -1 comes back (and a note on standard error).
inline long PeakGrowthMb(const std::function<void()>& fn)
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.close();
    if (!reset) {
        std::fputs("peak memory cannot be measured here: /proc/self/clear_refs refused\n", stderr);
        fn();
        return -1;
    }
    const long before = ProcessStatusKb("VmRSS:");
    fn();
    return (ProcessStatusKb("VmHWM:") - before) / 1024;
}
