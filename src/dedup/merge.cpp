/*
 * Merges two records by starting a fresh accumulator with the newer and folding the older into it.
 */
#include "dedup/merge.h"

#include "dedup/device_accumulator.h"

namespace scan_report {

Device mergeDevices(const Device& older, const Device& newer, MergeStorage& storage) {
  DeviceAccumulator accumulator;
  accumulator.start(newer);
  accumulator.add(older, /*recordIsNewer=*/false);
  return accumulator.finish(storage);
}

}  // namespace scan_report
