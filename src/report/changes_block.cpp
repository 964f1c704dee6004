/*
 * Prints the result of a finished comparison as one console block and decides nothing about what
 * changed. printChanges writes the heading and the totals, then hands each listed device to
 * printDeviceLine and each differing field to printFieldChange. Text is gathered in a string and
 * passed to the Writer line by line, so the order of the calls is the order on screen.
 */
#include "report/changes_block.h"

#include <string>

#include "model/device_rules.h"
#include "report/report_lines.h"
#include "report/report_sections.h"
#include "util/format.h"
#include "util/path_base.h"

namespace scan_report {
namespace {

// "     <ip> <host> <vendor>" with the scanned-devices block's widths and cut.
void printDeviceLine(const Device& device, Writer& out) {
  std::string line("     ");
  appendPadded(line, device.PrimaryIP, 15, /*leftAlign=*/true);
  line.push_back(' ');
  appendPadded(line, shortenHostname(displayName(device)), kHostnameWidth, /*leftAlign=*/true);
  line.push_back(' ');
  line.append(vendorOrUnknown(device).name).push_back('\n');
  out.print(line);
}

// The field supplies its own name and fieldChangeText the wording, so a further compared field
// needs no change here.
void printFieldChange(const ComparedField& field, const Device& before, const Device& after,
                      Writer& out) {
  std::string line("       ");
  line.append(field.name()).append(": ");
  line.append(fieldChangeText(field, before, after)).push_back('\n');
  out.print(line);
}

}  // namespace

void printChanges(const DeviceChanges& changes, std::string_view oldPath, Writer& out) {
  std::string line("🔀 CHANGES SINCE ");
  line.append(pathBase(oldPath)).push_back('\n');
  out.print(line);
  line.assign("   New: ");
  appendInt(line, static_cast<int64_t>(changes.added.size()));
  line.append(", Gone: ");
  appendInt(line, static_cast<int64_t>(changes.removed.size()));
  line.append(", Changed: ");
  appendInt(line, static_cast<int64_t>(changes.changed.size()));
  line.append(", Unchanged: ");
  appendInt(line, changes.unchanged);
  line.push_back('\n');
  out.print(line);

  // An empty group prints nothing, not even its heading. With 23 devices and a limit of 20, the
  // loop stops after 20 and printMoreLine gets both numbers.
  const auto printGroup = [&out](std::string_view heading,
                                 const std::vector<const Device*>& devices) {
    if (devices.empty()) return;
    out.print(heading);
    for (size_t i = 0; i < devices.size() && i < kChangesShown; ++i) {
      printDeviceLine(*devices[i], out);
    }
    printMoreLine(devices.size(), kChangesShown, out);
  };
  printGroup("   New devices:\n", changes.added);
  printGroup("   Gone devices:\n", changes.removed);
  if (!changes.changed.empty()) {
    out.print("   Changed devices:\n");
    for (size_t i = 0; i < changes.changed.size() && i < kChangesShown; ++i) {
      const ChangedDevice& pair = changes.changed[i];
      // Identifies the pair by its NEW side; old values appear only in the field lines.
      printDeviceLine(*pair.after, out);
      for (const ComparedField* field : pair.fields) {
        printFieldChange(*field, *pair.before, *pair.after, out);
      }
    }
    printMoreLine(changes.changed.size(), kChangesShown, out);
  }
  out.print("\n");
}

}  // namespace scan_report
