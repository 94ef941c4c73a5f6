// A reply and the paths read from it: the bytes up to the first line feed are one path, the
// rest the reply. Fixed paths walk arrays and objects at every depth the fuzzer builds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/JsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    const std::string_view path = lineEnd == std::string_view::npos ? std::string_view() : input.substr(0, lineEnd);
    const std::string_view reply = lineEnd == std::string_view::npos ? input : input.substr(lineEnd + 1);

    JsonReader reader;
    if (!reader.Parse(reply)) {
        if (!reader.GetText("a").empty() || reader.Count("") != 0)
            __builtin_trap(); // a failed parse leaves nothing to read
        return 0;
    }
    for (const std::string_view p : {path, std::string_view("[0]"), std::string_view("a"), std::string_view("a[0]"),
                                     std::string_view("[0][0]"), std::string_view("a.b"), std::string_view("[1].a[2]"),
                                     std::string_view("result.data[3].name"), std::string_view("[")}) {
        reader.GetText(p);
        reader.Count(p);
    }
    reader.Count("");
    return 0;
}
