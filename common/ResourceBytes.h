#pragma once

#include <string>
#include <string_view>

// The bytes of a built-in resource (its path below resources/, e.g. "icons/lumo.png"),
// empty when there is none.
std::string ResourceBytes(std::string_view path);
