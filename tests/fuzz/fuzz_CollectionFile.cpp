// A collection file as a listener's disk holds it: read, written back, read again. Once written
// by the program, a file reads back as the same rows (its text is a fixed point).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/CollectionText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string written = CollectionFileText(ParseCollectionFile(bytes));
    if (CollectionFileText(ParseCollectionFile(written)) != written)
        __builtin_trap();
    return 0;
}
