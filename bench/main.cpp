// Runs every benchmark with repetitions and prints one table: each benchmark's median time,
// what it is compared with, and the ratio against the declared limit.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "harness.hpp"

namespace vorn::bench {
namespace {

// One row of the table: name is measured against reference. A max_ratio of 0 means no limit, and
// the row then gets no verdict.
struct relation {
  std::string name, reference;
  double max_ratio;
  bool per_item;
};

// Kept inside a function because the other files call relate() from static initialisers, whose
// order between files is not defined. The first call builds the vector, whichever file makes it;
// limits() and goals() do the same.
std::vector<relation>& relations() {
  static std::vector<relation> r;
  return r;
}
// Keyed by benchmark name, so a second limit for a name replaces the first.
std::map<std::string, double>& limits() {
  static std::map<std::string, double> l;
  return l;
}
// Largest acceptable medians in nanoseconds, for work that no dependency does alike.
std::map<std::string, double>& goals() {
  static std::map<std::string, double> g;
  return g;
}

std::string human(double ns);

struct result {
  double ns = 0;       // median real time per iteration
  double item_ns = 0;  // median real time per item, when items are counted
};

// Gathers one result for each benchmark as runs finish, printing a progress line to stderr; the
// table is made from results and order after the last run.
class collecting_reporter : public benchmark::BenchmarkReporter {
 public:
  // Returning false would keep the library from running the benchmarks.
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::fprintf(stderr, "%s failed: %s\n", run.run_name.function_name.c_str(),
                     run.error_message.c_str());
        continue;
      }
      // With repetitions only the median counts; a single run stands for itself.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // With five repetitions the library reports five single runs and then their aggregates; the
      // single runs are dropped here and the median is kept.
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      // The key is the function name plus the thread part if there is one, the same form that
      // limit, goal and relate must be given. Arguments and time suffixes do not enter it.
      std::string name = run.run_name.function_name;
      if (!run.run_name.threads.empty()) name += "/" + run.run_name.threads;
      result r;
      r.ns = run.GetAdjustedRealTime() * scale(run.time_unit);
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end() && it->second.value > 0) {
        // The rate is per CPU second; scale it to the real time measured.
        double cpu = run.GetAdjustedCPUTime() * scale(run.time_unit);
        // Rate times CPU time gives the items of one iteration: 2e6 items per second over 5000 ns
        // is 10 items, so 6000 ns of real time makes 600 ns per item.
        double items = it->second.value * cpu * 1e-9;
        r.item_ns = items > 0 ? r.ns / items : 0;
      }
      results[name] = r;
      order.push_back(name);
      std::fprintf(stderr, "  %-44s %s\n", name.c_str(), human(r.ns).c_str());
    }
  }
  // Nanoseconds in one unit. Benchmarks report in the unit they were registered with, and
  // everything stored here is in nanoseconds.
  static double scale(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond:
        return 1;
      case benchmark::kMicrosecond:
        return 1e3;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kSecond:
        return 1e9;
    }
    return 1;
  }

  std::map<std::string, result> results;
  // Names in the order they ran, which the map loses by sorting them.
  std::vector<std::string> order;
};

std::string human(double ns) {
  char buf[32];
  if (ns >= 1e9)
    std::snprintf(buf, sizeof buf, "%.3f s", ns / 1e9);
  else if (ns >= 1e6)
    std::snprintf(buf, sizeof buf, "%.3f ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(buf, sizeof buf, "%.3f us", ns / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.1f ns", ns);
  return buf;
}

void print_table(const collecting_reporter& rep) {
  std::vector<relation> rows;
  for (const std::string& name : rep.order) {
    const std::string suffix = "/baseline";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      continue;
    // Pairs are found by name alone, so a benchmark gets a row as soon as its baseline has run,
    // with or without a limit.
    std::string base = name + suffix;
    if (rep.results.count(base)) {
      auto l = limits().find(name);
      rows.push_back({name, base, l == limits().end() ? 0.0 : l->second, false});
    }
  }
  for (const relation& r : relations()) rows.push_back(r);

  std::printf("\n| benchmark | median | compared with | median | ratio | limit | |\n");
  std::printf("|---|---:|---|---:|---:|---:|---|\n");
  for (const relation& r : rows) {
    auto a = rep.results.find(r.name), b = rep.results.find(r.reference);
    // A side that did not run, as under a filter, drops the row.
    if (a == rep.results.end() || b == rep.results.end()) continue;
    double x = r.per_item ? a->second.item_ns : a->second.ns;
    double y = r.per_item ? b->second.item_ns : b->second.ns;
    double ratio = y > 0 ? x / y : 0;
    // to_string writes six decimals and four characters are kept: 1.15 becomes "1.150000" and
    // prints as "1.15".
    std::string lim = r.max_ratio > 0 ? std::to_string(r.max_ratio).substr(0, 4) : "-";
    const char* verdict = r.max_ratio <= 0 ? "" : ratio <= r.max_ratio ? "ok" : "OVER";
    std::printf("| %s%s | %s | %s%s | %s | %.2f | %s | %s |\n", r.name.c_str(),
                r.per_item ? " (per item)" : "", human(x).c_str(), r.reference.c_str(),
                r.per_item ? " (per item)" : "", human(y).c_str(), ratio, lim.c_str(), verdict);
  }
  // Goals need no second benchmark: the median is divided by the goal itself, so the limit is
  // 1.00.
  for (const auto& [name, max_ns] : goals()) {
    auto a = rep.results.find(name);
    if (a == rep.results.end()) continue;
    const double ratio = a->second.ns / max_ns;
    std::printf("| %s | %s | goal | %s | %.2f | 1.00 | %s |\n", name.c_str(),
                human(a->second.ns).c_str(), human(max_ns).c_str(), ratio,
                ratio <= 1 ? "ok" : "OVER");
  }
  // Benchmarks in no relation are listed on their own.
  for (const std::string& name : rep.order) {
    bool listed = goals().count(name) != 0;
    for (const relation& r : rows) listed |= r.name == name || r.reference == name;
    if (!listed)
      std::printf("| %s | %s | | | | | |\n", name.c_str(), human(rep.results.at(name).ns).c_str());
  }
}

}  // namespace

// The 0 returned here and by goal and relate carries no meaning; it gives VORN_BENCH_RELATION a
// value to initialise its static with.
int limit(const std::string& name, double max_ratio) {
  limits()[name] = max_ratio;
  return 0;
}

int goal(const std::string& name, double max_ms) {
  // Milliseconds become nanoseconds, the unit of result::ns: 250 is stored as 2.5e8.
  goals()[name] = max_ms * 1e6;
  return 0;
}

int relate(const std::string& name, const std::string& reference, double max_ratio, bool per_item) {
  relations().push_back({name, reference, max_ratio, per_item});
  return 0;
}

}  // namespace vorn::bench

int main(int argc, char** argv) {
  // A copy that can grow by the default flags. The added pointers refer to reps and min_time,
  // which must stay alive and unchanged while args is in use.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5", min_time = "--benchmark_min_time=0.2";
  bool has_reps = false, has_time = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // rfind from position 0 tests for a prefix, so a flag given by the user with any value keeps
    // the default out.
    has_reps |= a.rfind("--benchmark_repetitions", 0) == 0;
    has_time |= a.rfind("--benchmark_min_time", 0) == 0;
  }
  if (!has_reps) args.push_back(reps.data());
  if (!has_time) args.push_back(min_time.data());
  int n = static_cast<int>(args.size());
  // Takes out the flags the library knows and lowers n to match; what remains beyond the program
  // name is unknown and ends the run with 1.
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  vorn::bench::collecting_reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  vorn::bench::print_table(rep);
  benchmark::Shutdown();
  return 0;
}
