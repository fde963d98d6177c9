// Every measurement names its anchor, a plain baseline measured in the same run, in its label
// ("vs NAME"); bench/report.py prints each median with its ratio to the anchor's median.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>

using BenchmarkBody = std::function<void(benchmark::State&)>;

inline void Anchor(const std::string& name, BenchmarkBody body) {
  benchmark::RegisterBenchmark(name.c_str(), [body = std::move(body)](benchmark::State& state) {
    body(state);
    state.SetLabel("anchor");
  });
}

inline void Measure(const std::string& name, const std::string& anchor, BenchmarkBody body) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [body = std::move(body), anchor](benchmark::State& state) {
                                 body(state);
                                 state.SetLabel("vs " + anchor);
                               });
}

inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
