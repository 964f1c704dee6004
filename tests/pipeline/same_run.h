// One check for two runs of the whole tool on the same bytes that must agree
// however the bytes were read (in pieces, on several threads): the same load
// error, or the same report, CSV and JSON document byte for byte.
#pragma once

#include <gtest/gtest.h>

#include "run_pipeline.h"

namespace scan_report::testing {

inline void expectSameRun(const PipelineRun& expected, const PipelineRun& run) {
  ASSERT_EQ(run.loadError.has_value(), expected.loadError.has_value());
  if (expected.loadError) {
    EXPECT_EQ(run.loadError->message(), expected.loadError->message());
    return;
  }
  EXPECT_EQ(run.report, expected.report);
  EXPECT_EQ(run.csv, expected.csv);
  EXPECT_EQ(run.json, expected.json);
}

}  // namespace scan_report::testing
