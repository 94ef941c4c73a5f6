#pragma once

// AddressSanitizer keeps freed blocks in a quarantine and adds shadow memory: the memory a test
// measures under it lies far above the program's own, so memory bounds allow for it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
