// Helpers for loader tests: load a database from text and get either the
// generator or the error message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "model/loader.h"

namespace scan_report::testing {

// Loads `json`; fails the test (and returns an empty database) on error.
inline ReportGenerator load(std::string_view json) {
  Result<ReportGenerator> result = parseDatabaseText(json, "test.json");
  if (!result.ok()) {
    ADD_FAILURE() << "load failed: " << result.error().message() << "\ninput: " << json;
    return std::move(parseDatabaseText("{}").value());
  }
  return std::move(result.value());
}

// The error message of loading `json`, or "" when it loads.
inline std::string loadError(std::string_view json) {
  Result<ReportGenerator> result = parseDatabaseText(json, "test.json");
  return result.ok() ? std::string() : result.error().message();
}

// A database whose only device is `deviceJson`.
inline std::string withDevice(std::string_view deviceJson) {
  return std::string(R"({"devices": {"d": )") + std::string(deviceJson) + "}}";
}

// The only device of a loaded database (an empty one, failing the test, when
// there is not exactly one).
inline const Device& onlyDevice(const ReportGenerator& generator) {
  static const Device kEmpty;
  if (generator.database().Devices.size() != 1) {
    ADD_FAILURE() << "expected one device, found " << generator.database().Devices.size();
    return kEmpty;
  }
  return *generator.database().Devices[0].device;
}

}  // namespace scan_report::testing
