#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>

namespace zarel::bench {

// Runs the benchmarks the command line selects, once the program's Qt
// application is made: a failure a benchmark throws is printed and makes the
// exit code 1. The program's own clean-up comes after.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int result = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    }
    benchmark::Shutdown();
    return result;
}

} // namespace zarel::bench
