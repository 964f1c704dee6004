// Micro-benchmarks of the stages that carry a large run: reading the database
// (MB/s of input), deduplicating the loaded records (devices/s), counting the
// report's figures from the deduplicated map (devices/s) and writing the CSV of
// that map into memory (MB/s of output). Each
// runs on a generated database of 10,000 and of 100,000 devices held in memory,
// so the disk and the console stay out of the figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench_database.h"
#include "dedup/deduplicate.h"
#include "export/device_csv.h"
#include "export/output_sink.h"
#include "model/loader.h"
#include "report/attention.h"
#include "report/changes.h"
#include "report/report_sections.h"

namespace scan_report::bench {
namespace {

// The generated text of each size, made once per process.
const std::string& databaseText(size_t devices) {
  static std::map<size_t, std::string> texts;
  auto [it, added] = texts.try_emplace(devices);
  if (added) it->second = generateDatabaseText(devices);
  return it->second;
}

ReportGenerator loadOrDie(size_t devices) {
  Result<ReportGenerator> loaded = parseDatabaseText(databaseText(devices), "bench.json");
  if (!loaded.ok()) {
    std::fprintf(stderr, "generated database does not load: %s\n",
                 loaded.error().message().c_str());
    std::abort();
  }
  return std::move(loaded.value());
}

void BM_ParseDatabase(benchmark::State& state) {
  const std::string& text = databaseText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    Result<ReportGenerator> loaded = parseDatabaseText(text, "bench.json");
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DeduplicateDevices(benchmark::State& state) {
  const auto devices = static_cast<size_t>(state.range(0));
  const ReportGenerator generator = loadOrDie(devices);
  size_t unique = 0;
  for (auto _ : state) {
    const DeviceMap map = deduplicateDevices(generator);
    unique = map.size();
    benchmark::DoNotOptimize(unique);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * devices));
  state.counters["unique"] = static_cast<double>(unique);
}

void BM_ComputeReportFigures(benchmark::State& state) {
  const ReportGenerator generator = loadOrDie(static_cast<size_t>(state.range(0)));
  const DeviceMap map = deduplicateDevices(generator);
  for (auto _ : state) {
    const ReportFigures figures = computeReportFigures(map);
    benchmark::DoNotOptimize(figures);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * map.size()));
}

void BM_WriteDevicesCsv(benchmark::State& state) {
  const ReportGenerator generator = loadOrDie(static_cast<size_t>(state.range(0)));
  const DeviceMap map = deduplicateDevices(generator);
  std::string csv;
  size_t bytes = 0;
  for (auto _ : state) {
    csv.clear();  // keeps its memory, as a file's buffer would
    OutputSink sink = OutputSink::toString(&csv);
    if (writeDevicesCsv(map, sink)) state.SkipWithError("the CSV writer failed");
    bytes += csv.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * map.size()));
}

// One device whose MAC list has n entries in both databases, half of them
// replaced: the comparison and the text of the list's change. Each step goes
// through hash sets, so time grows linearly with n. The whole run with
// --compare on such a pair took 0.60, 1.82 and 13.5 s of CPU at n = 40,000,
// 80,000 and 160,000 when each member was searched for in a vector; with the
// sets, 0.05, 0.14 and 0.29 s.
void BM_CompareOneLongList(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const auto database = [n](size_t from) {
    std::string text =
        R"({"devices": {"d": {"primary_ip": "10.0.0.1", "sys_name": "big", "mac_addresses": [)";
    for (size_t i = from; i < from + n; ++i) {
      if (i != from) text.push_back(',');
      text.append("\"m").append(std::to_string(i)).append("\"");
    }
    return text + "]}}}";
  };
  Result<ReportGenerator> older = parseDatabaseText(database(0), "old.json");
  Result<ReportGenerator> newer = parseDatabaseText(database(n / 2), "new.json");
  if (!older.ok() || !newer.ok()) std::abort();
  const DeviceMap before = deduplicateDevices(older.value());
  const DeviceMap after = deduplicateDevices(newer.value());
  for (auto _ : state) {
    const DeviceChanges changes = compareDevices(before, after);
    for (const ChangedDevice& pair : changes.changed) {
      for (const ComparedField* field : pair.fields) {
        benchmark::DoNotOptimize(fieldChangeText(*field, *pair.before, *pair.after));
      }
    }
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}

// Two generated databases of n devices each: the comparison, then the
// attention list with it.
void BM_CompareAndAttention(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  Result<ReportGenerator> older = parseDatabaseText(generateDatabaseText(n, 1), "old.json");
  Result<ReportGenerator> newer = parseDatabaseText(generateDatabaseText(n, 2), "new.json");
  if (!older.ok() || !newer.ok()) std::abort();
  const DeviceMap before = deduplicateDevices(older.value());
  const DeviceMap after = deduplicateDevices(newer.value());
  for (auto _ : state) {
    const DeviceChanges changes = compareDevices(before, after);
    const AttentionComparison comparison{older.value().database(), before, changes};
    const AttentionList list =
        buildAttentionList(newer.value().database(), after, kDefaultStaleDays, &comparison);
    benchmark::DoNotOptimize(list);
  }
  state.SetComplexityN(static_cast<int64_t>(n));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

BENCHMARK(BM_CompareOneLongList)
    ->Arg(40'000)
    ->Arg(80'000)
    ->Arg(160'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CompareAndAttention)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ParseDatabase)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeduplicateDevices)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeReportFigures)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDevicesCsv)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scan_report::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
