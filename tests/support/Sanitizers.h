#pragma once

// AddressSanitizer keeps freed blocks in a quarantine and adds shadow memory: the memory a test
// measures under it lies far above the program's own, so memory bounds allow for it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif

// How many times slower the program runs under AddressSanitizer and UBSan, about: what a wait or a
// bound on work done allows for there.
inline constexpr int SanitizerSlowdown = UnderAddressSanitizer ? 3 : 1;
