/*
 * Streams the results of one run into a single JSON document. writeJsonDocument settles the rule
 * by which device facts are measured, then calls DocumentWriter once per top-level member, and
 * those methods call smaller ones for nested objects and arrays. They all share one JsonWriter,
 * one rule and one scratch string. Because output is streamed, the order of calls is the order of
 * the members, and every key has to be followed by exactly one value, which is why absent data is
 * written as null. No step checks for a failed write; the sink's error comes back from finish().
 */
#include "export/json_export.h"

#include <cstdint>

#include "dedup/map_walk.h"
#include "export/device_json.h"
#include "export/export_file.h"
#include "export/json_writer.h"
#include "report/attention.h"
#include "report/device_facts.h"
#include "report/ranking.h"
#include "report/report_lines.h"
#include "report/report_stats.h"
#include "report/scan_performance.h"
#include "util/format.h"
#include "util/timestamp.h"
#include "util/utf8.h"

namespace scan_report {
namespace {

// `text` with every byte that is not part of a valid UTF-8 sequence replaced
// by U+FFFD, the loader's repair. Command-line paths are the only texts here
// that have not been through the loader.
std::string validUtf8(std::string_view text) {
  std::string out;
  // Exact for valid input. Each replaced byte grows to the three bytes of U+FFFD, so the string
  // may have to grow past this when the path is damaged.
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      out.push_back(static_cast<char>(*p++));
      continue;
    }
    const size_t length = utf8::validSequenceLength(p, end);
    // Only the one offending byte is skipped, so a valid character right after it survives: the
    // bytes 41 FF 42 become "A", U+FFFD, "B". Stepping by the length itself would loop forever
    // here, since it is 0.
    if (length == 0) {
      out.append(utf8::kReplacement);
      ++p;
    } else {
      out.append(reinterpret_cast<const char*>(p), length);
      p += length;
    }
  }
  return out;
}

// The members of the document, each written by one function in document
// order; `scratch_` is reused for the times.
class DocumentWriter {
 public:
  // Both arguments are kept by reference and must outlive this object.
  DocumentWriter(JsonWriter& json, const FactsRule& rule) : json_(json), rule_(rule) {}

  void time(std::string_view name, const PointInTime& t) {
    json_.key(name);
    time_(t);
  }

  void storedTime(std::string_view name, std::string_view timestamp) {
    json_.key(name);
    // The helper appends, so text left by an earlier time or device has to go first.
    scratch_.clear();
    scratchOrNull(appendRfc3339Timestamp(scratch_, timestamp));
  }

  // {"count": n, "percent": share of total} as the console's share lines.
  void share(std::string_view name, int64_t count, int64_t total) {
    json_.key(name);
    json_.beginObject();
    json_.member("count", count);
    json_.key("percent");
    // Goes through number(), so a share that is not finite is written as null instead of breaking
    // the document.
    json_.number(percentage(count, total));
    json_.endObject();
  }

  // "name": an array of one object per row, whose members writeMembers(row)
  // writes.
  template <typename Rows, typename WriteMembers>
  void objects(std::string_view name, const Rows& rows, WriteMembers&& writeMembers) {
    // The object around each row is opened and closed here, so writeMembers must write whole key
    // and value pairs and close whatever it opens itself. Empty rows give an empty array, not
    // null.
    json_.key(name);
    json_.beginArray();
    for (const auto& row : rows) {
      json_.beginObject();
      writeMembers(row);
      json_.endObject();
    }
    json_.endArray();
  }

  template <typename Map>
  void rankedCounts(std::string_view name, const Map& counts) {
    // The names come from the data, so they are written as string values, which are escaped. Used
    // as member names they would pass through key(), which copies its text unescaped.
    objects(name, rankAll(counts), [this](const NameCount& entry) {
      json_.member("name", entry.name);
      json_.member("count", entry.count);
    });
  }

  void database(const ReportGenerator& generator) {
    const DeviceDatabase& database = generator.database();
    json_.key("database");
    json_.beginObject();
    json_.member("file", validUtf8(generator.filename()));
    storedTime("last_updated", database.LastUpdated);
    json_.member("version", database.Version);
    json_.member("total_devices", database.TotalDevices);
    // Counted from the loaded records, whereas total_devices above is the stored header figure;
    // the two can differ. The cast is needed because a size_t converts equally well to int64_t and
    // bool, which makes the member() overloads ambiguous.
    json_.member("records", static_cast<int64_t>(database.Devices.size()));
    json_.endObject();
  }

  void statistics(const DeviceDatabase& database, const ReportFigures& figures) {
    const ReportStats& stats = figures.stats;
    json_.key("statistics");
    json_.beginObject();
    json_.member("total_devices", stats.TotalDevices);
    json_.member("known_vendors", stats.KnownVendors);
    json_.member("unknown_vendors", stats.UnknownDevices);
    json_.member("snmp_enabled", stats.SNMPEnabledDevices);
    rankedCounts("vendors", stats.DevicesByVendor);
    rankedCounts("device_types", stats.DevicesByType);
    rankedCounts("subnets", stats.DevicesBySubnet);

    json_.key("confidence");
    json_.beginObject();
    for (const ConfidenceRange& range : kConfidenceRanges) {
      json_.member(range.key, countInRange(stats, range));
    }
    json_.endObject();

    objects("most_scanned", stats.TopDevicesByScans, [this](const DeviceScanCount& row) {
      json_.member("primary_ip", row.IP);
      json_.member("system_name", row.SysName);
      json_.member("vendor", row.Vendor);
      json_.member("scan_count", row.ScanCount);
    });

    // The statistics object is still open, so configuration and analysis become members of it, not
    // of the document.
    configuration(database);
    analysis(figures.analysis);
    json_.endObject();
  }

  void configuration(const DeviceDatabase& database) {
    json_.key("configuration");
    // The key is already out at this point, so returning without a value would leave the next key
    // where this value belongs.
    if (!database.Config) {
      json_.null();
      return;
    }
    const DatabaseConfig& config = *database.Config;
    json_.beginObject();
    json_.member("max_devices", config.MaxDevices);
    json_.member("max_sessions", config.MaxSessions);
    json_.member("auto_cleanup", config.AutoCleanup);
    json_.member("cleanup_interval", config.CleanupInterval);
    json_.member("backup_enabled", config.BackupEnabled);
    json_.member("backup_count", config.BackupCount);
    json_.member("compress_backups", config.CompressBackups);
    json_.endObject();
  }

  void subnet(std::string_view name, const SubnetFigure* figure) {
    json_.key(name);
    if (figure == nullptr) {
      json_.null();
      return;
    }
    json_.beginObject();
    json_.member("name", figure->subnet);
    json_.member("count", figure->count);
    json_.endObject();
  }

  void analysis(const std::optional<NetworkAnalysis>& found) {
    json_.key("analysis");
    if (!found) {
      json_.null();
      return;
    }
    const NetworkAnalysis& a = *found;
    json_.beginObject();
    json_.key("discovery_period");
    if (a.discoveryPeriod) {
      json_.beginObject();
      time("first", a.discoveryPeriod->earliestSeen);
      time("last", a.discoveryPeriod->latestSeen);
      json_.key("timespan_days");
      // 86400e9 is the number of nanoseconds in a day, and the division is done in double so that
      // part days are kept: 36 hours, 1.296e14 ns, gives 1.5.
      json_.number(static_cast<double>(a.discoveryPeriod->nanos) / 86400e9);
      json_.member("timespan", formatDuration(a.discoveryPeriod->nanos));
      json_.endObject();
    } else {
      json_.null();
    }
    json_.member("total_devices", a.totalDevices);
    json_.member("active_subnets", a.totalSubnets);
    json_.key("density");
    json_.number(a.avgDevicesPerSubnet);
    json_.member("classification", a.density.networkType);
    json_.member("scanning_characteristics", a.density.efficiencyDescription);
    subnet("most_populated", &a.mostPopulated);
    // Turns an unset value into a null pointer, for which subnet() writes null. The pointer leads
    // into the analysis itself and is used only during the call.
    subnet("least_populated", a.leastPopulated ? &*a.leastPopulated : nullptr);
    // This share and those below are taken of the analysis's own device total, not of the database
    // header's figure.
    share("snmp_enabled", a.snmpEnabledCount, a.totalDevices);
    share("known_vendors", a.knownVendorCount, a.totalDevices);

    json_.key("infrastructure");
    json_.beginObject();
    share("network_infrastructure", a.infrastructure.infrastructureDevices, a.totalDevices);
    share("end_user_equipment", a.infrastructure.endUserDevices, a.totalDevices);
    share("management_systems", a.infrastructure.managementDevices, a.totalDevices);
    json_.endObject();

    json_.key("recommendations");
    json_.beginObject();
    json_.member("concurrency", a.recommendations.concurrency);
    json_.member("timeout", a.recommendations.timeout);
    json_.member("rationale", a.recommendations.rationale);
    json_.member("snmp_strategy", a.recommendations.snmpStrategy);
    json_.endObject();

    objects("estimates", a.estimates, [this](const ScanEstimate& estimate) {
      json_.member("network", estimate.network);
      json_.member("hosts", estimate.hosts);
      json_.key("seconds");
      json_.number(estimate.seconds);
      json_.member("expected_devices", estimate.expectedDevices);
    });
    json_.endObject();
  }

  // The pointers are dereferenced unchecked, so none may be null. The order of the vector is kept.
  void deviceList(std::string_view name, const std::vector<const Device*>& devices) {
    json_.key(name);
    json_.beginArray();
    for (const Device* device : devices) writeDeviceJson(json_, *device, rule_, scratch_);
    json_.endArray();
  }

  void changes(const ExportComparison& comparison) {
    const DeviceChanges& changes = comparison.changes;
    json_.key("changes");
    json_.beginObject();
    json_.member("compared_with", validUtf8(comparison.oldPath));
    deviceList("new", changes.added);
    deviceList("gone", changes.removed);
    objects("changed", changes.changed, [this](const ChangedDevice& pair) {
      json_.key("old");
      // The old and new states are written in full under the same rule, so their derived facts can
      // be compared directly.
      writeDeviceJson(json_, *pair.before, rule_, scratch_);
      json_.key("new");
      writeDeviceJson(json_, *pair.after, rule_, scratch_);
      json_.key("fields");
      json_.beginArray();
      for (const ComparedField* field : pair.fields) json_.string(field->name());
      json_.endArray();
    });
    json_.member("unchanged", changes.unchanged);
    json_.endObject();
  }

  void devices(const DeviceMap& devices) {
    json_.key("devices");
    json_.beginArray();
    walkDevices(devices.devices(), [&](const Device& device) {
      writeDeviceJson(json_, device, rule_, scratch_);
      return true;
    });
    json_.endArray();
  }

  // Every list in full; the comparison's kinds are null without one.
  void attention(const AttentionList* found) {
    json_.key("attention");
    if (found == nullptr) {
      json_.null();
      return;
    }
    const AttentionList& list = *found;
    json_.beginObject();
    json_.key("reference_time");
    if (list.rule.reference) {
      time_(*list.rule.reference);
    } else {
      json_.null();
    }
    json_.member("stale_days", list.rule.staleDays);
    for (const AttentionKindInfo& info : kAttentionKinds) {
      json_.key(info.key);
      // Null tells a reader that the kind does not apply to this run, while an empty array means
      // that it applies and nothing was found. The key is written in both cases.
      if (!list.applies(info)) {
        json_.null();
        continue;
      }
      json_.beginArray();
      // A collision is a pair of devices, so it has its own list and entry shape; the other kinds
      // are plain lists of devices.
      if (info.kind == AttentionKind::kCollision) {
        for (const AddressCollision& collision : list.collisions) {
          json_.beginObject();
          json_.member("primary_ip", collision.kept->PrimaryIP);
          json_.key("hidden");
          writeDeviceJson(json_, *collision.hidden, rule_, scratch_);
          json_.key("kept");
          writeDeviceJson(json_, *collision.kept, rule_, scratch_);
          json_.endObject();
        }
      } else {
        for (const Device* device : list.of(info.kind)) {
          writeDeviceJson(json_, *device, rule_, scratch_);
        }
      }
      json_.endArray();
    }
    json_.endObject();
  }

 private:
  void time_(const PointInTime& t) {
    scratch_.clear();
    scratchOrNull(appendRfc3339(scratch_, t));
  }

  // The time just written into scratch_, or null when it could not be.
  void scratchOrNull(bool written) {
    // The append call is this function's argument, so scratch_ is filled before the body runs.
    // After a failure its content is ignored, and partial text never reaches the document.
    if (written) {
      json_.string(scratch_);
    } else {
      json_.null();
    }
  }

  JsonWriter& json_;
  const FactsRule& rule_;
  // Also lent to writeDeviceJson, so nothing stored here can be relied on after a device has been
  // written.
  std::string scratch_;
};

}  // namespace

std::optional<Error> writeJsonDocument(const ExportRun& run, OutputSink& sink) {
  JsonWriter json(sink);
  // The facts of every device are measured as the attention list measured them.
  const FactsRule rule =
      run.attention != nullptr
          ? run.attention->rule
          : FactsRule{referenceInstant(run.generator.database(), run.devices), kDefaultStaleDays};
  // The rule is a local copy, declared before the writer that refers to it. Without an attention
  // list it is built from the reference instant and the default stale days, so devices are still
  // measured when the attention member is null.
  DocumentWriter document(json, rule);
  json.beginObject();
  json.member("format", "scan-report");
  // The braces make the literal an int64_t; a plain 1 would fit the integer and the bool overload
  // equally well and not compile.
  json.member("format_version", int64_t{1});
  json.member("generated_by", "scan-report " + std::string(run.version));
  document.database(run.generator);
  document.statistics(run.generator.database(), run.figures);
  document.attention(run.attention);
  document.devices(run.devices);
  if (run.comparison != nullptr) document.changes(*run.comparison);
  json.endObject();
  return json.finish();
}

}  // namespace scan_report
