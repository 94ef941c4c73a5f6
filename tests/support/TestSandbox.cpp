#include "tests/support/TestSandbox.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// Every test process gets a sandbox of its own, so cases run in parallel never
// share a settings file, a program folder or a single-instance lock.
void MakeTestSandbox()
{
    if (std::getenv("LUMO_TEST_KEEP_ENV"))
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumo-test-XXXXXX";
    char* dir = mkdtemp(pattern.data());
    if (!dir)
        return;
    std::filesystem::path root(dir);
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "program"})
        std::filesystem::create_directories(root / sub);
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("LUMO_PROGRAM_DIR", (root / "program").c_str(), 1);
    setenv("LUMO_TEST_SANDBOX", root.c_str(), 1);
}
