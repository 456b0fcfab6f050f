// Support shared by the benchmarks in bench/: the temporary root folder each
// run works in, the mean seconds per iteration recorded by key, the wall-clock
// timer, medians, the ratio lines printed at the end, and reading sizes from
// environment variables.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace stackmere::bench {

// The run's temporary folder; set by create_temp_root, removed by remove_temp_root.
inline std::filesystem::path g_root;

// Mean seconds per iteration, by benchmark key.
inline std::map<std::string, double> g_seconds;

struct Timer {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

// Processor time of the whole process (every thread, the dispatcher's pool
// included). On a shared machine the wall clock also counts the time other
// programs held the cores; this does not.
struct CpuTimer {
  double start = now();
  static double now() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  double seconds() const { return now() - start; }
};

// Makes <tmp>/stackmere-<name>-bench-<pid> and remembers it as g_root.
inline void create_temp_root(const std::string& name) {
  g_root = std::filesystem::temp_directory_path() /
           ("stackmere-" + name + "-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_root);
}

inline void remove_temp_root() { std::filesystem::remove_all(g_root); }

// The middle of `values` (the upper one of an even count); 0 when empty.
// Short operations are summed up by it rather than by a mean, which one
// slice of another program's work would move.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The positive integer in environment variable `name`, else `fallback`.
inline int env_positive_int(const char* name, int fallback) {
  const char* env = std::getenv(name);
  if (env != nullptr && std::atoi(env) > 0) return std::atoi(env);
  return fallback;
}

inline size_t env_positive_size(const char* name, size_t fallback) {
  const char* env = std::getenv(name);
  if (env != nullptr && std::atoi(env) > 0) return static_cast<size_t>(std::atoi(env));
  return fallback;
}

// Benchmark 1.7 has no State::name(), so each benchmark records under its own key.
inline void record(const benchmark::State& state, const char* key, double total) {
  g_seconds[key] = total / static_cast<double>(state.iterations());
}

enum class Unit { Milliseconds, Seconds };

// One line comparing the recorded `measured` against the recorded `baseline`;
// nothing if either is missing or the baseline is not positive.
inline void print_ratio(const char* label, const std::string& measured, const std::string& baseline,
                        Unit unit = Unit::Milliseconds) {
  auto m = g_seconds.find(measured);
  auto b = g_seconds.find(baseline);
  if (m == g_seconds.end() || b == g_seconds.end() || b->second <= 0) return;
  if (unit == Unit::Seconds) {
    std::printf("%s: %.3f s vs %.3f s baseline, ratio %.2f\n", label, m->second, b->second, m->second / b->second);
  } else {
    std::printf("%s: %.3f ms vs %.3f ms baseline, ratio %.2f\n", label, m->second * 1e3, b->second * 1e3,
                m->second / b->second);
  }
}

}  // namespace stackmere::bench
