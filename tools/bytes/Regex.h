// The standard regular expressions, for the tools that read their inputs
// with them. GCC 12 under AddressSanitizer takes members of the regex
// automaton's states for uninitialised where it inlines their moves: a false
// warning inside the standard header, turned off for that header alone.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
