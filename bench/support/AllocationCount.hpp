// Allocations of a benchmark program, counted: a program that links bench_allocations has its
// global operator new replaced by one that counts every call, so that a benchmark can report
// how many allocations its measured loop makes.
#pragma once

#include <cstdint>

namespace bench_support {

// Allocations the program has made since it started.
std::uint64_t allocationCount();

}  // namespace bench_support
