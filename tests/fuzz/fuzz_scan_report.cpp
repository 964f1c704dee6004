// Fuzz target: the whole tool on the fuzzer's bytes, in memory. Loads the bytes
// as a database, prints the report into a buffer and exports the CSV into a
// buffer (tests/pipeline/run_pipeline.h, which the regression tests share).
// Any crash, hang, leak or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../pipeline/run_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const scan_report::testing::PipelineRun run = scan_report::testing::runPipeline(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (run.csvError) __builtin_trap();  // a string sink never fails
  return 0;
}
