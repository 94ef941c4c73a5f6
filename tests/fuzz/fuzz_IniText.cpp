// A settings file edited by hand or cut short: the value reads, the number reading, and a write
// into it, which must then read back as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/TextUtils.h"
#include "shell/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string_view key : {"a", "key", "\xD2\xF4\xC1\xBF"}) {
        const std::optional<std::string> value = IniValue(text, "s", key);
        if (value)
            SettingTextToInt(*value);
        const std::string written = IniWithValue(text, "s", key, "v1");
        if (IniValue(written, "s", key) != "v1")
            __builtin_trap();
    }
    SettingTextToInt(text);
    return 0;
}
