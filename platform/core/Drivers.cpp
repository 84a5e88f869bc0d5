/*
 * Prints the missing driver's name to stderr and aborts, so driver<D>() never dereferences a null
 * pointer.
 */
#include "platform/core/Drivers.hpp"

#include <cstdio>
#include <cstdlib>

namespace plat {

void missingDriver(const char* name) {
    std::fprintf(stderr,
                 "plat: no %s installed: the program must install its backend's drivers "
                 "before it uses the platform\n",
                 name);
    std::abort();
}

}  // namespace plat
