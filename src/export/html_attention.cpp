/*
 * Appends the attention section of the HTML page to the caller's string, front to back, with no
 * step that reads back what was written. A first pass over the kinds writes the count cards and a
 * second writes one collapsible block per kind that has devices, so the cards come together above
 * the lists. The small helpers each append a fragment, and some leave an element open for the
 * caller to finish, so their order is the order of the markup. Device texts go through
 * appendHtmlText, while ids, keys and labels from the program's own tables are appended as they
 * are.
 */
#include "export/html_attention.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "export/html_text.h"
#include "model/device_rules.h"
#include "util/format.h"
#include "util/timestamp.h"

namespace scan_report {
namespace {

// The name comes back unescaped, so each caller has to pass it through appendHtmlText before it
// reaches the page.
std::string_view hostOf(const Device& device) { return displayName(device); }

// Writes one complete card. The id and label go in without escaping, so they must be fixed program
// text free of quotes and markup characters; a device text must not be passed here.
void appendCount(std::string& out, std::string_view id, std::string_view label, int64_t count) {
  out.append("<div class=\"card\" id=\"").append(id).append("\"><div class=\"figure\">");
  appendInt(out, count);
  out.append("</div><div class=\"label\">").append(label).append("</div></div>\n");
}

// "<li data-ip=..."><code>IP</code> name · vendor · last seen ...".
void appendDeviceStart(std::string& out, const Device& device) {
  // The list item is opened here but not closed: the caller appends the remaining details and then
  // the closing tag, which lets collisions and ordinary kinds share this start while ending
  // differently.
  out.append("<li data-ip=\"");
  // The address is written twice, here inside a double-quoted attribute and below as visible text,
  // and is escaped both times because a quote in it would otherwise end the attribute.
  appendHtmlText(out, device.PrimaryIP);
  out.append("\"><code>");
  appendHtmlText(out, device.PrimaryIP);
  out.append("</code> ");
  appendHtmlText(out, hostOf(device));
}

// Builds the last-seen text apart from the page and then appends it escaped, since
// appendLastSeenText writes into a string and the escaping has to happen between the two. The
// caller lends scratch so that one buffer serves many devices; it must not be the same string as
// out, which the clear would empty.
void appendSighting(std::string& out, const Device& device, const FactsRule& rule,
                    std::string& scratch) {
  // appendLastSeenText appends, so without this the text of the device before would be repeated in
  // front of this one's.
  scratch.clear();
  appendLastSeenText(scratch, device, rule);
  appendHtmlText(out, scratch);
}

// "<N> more, not listed here: the JSON export (--json) lists every one under
// attention.<key>."
void appendMore(std::string& out, const AttentionKindInfo& info, size_t more) {
  // The number goes into the attribute for code that reads the page and into the sentence for
  // people; both come from the same value, so they cannot differ.
  out.append("<p class=\"more\" data-more=\"");
  appendInt(out, static_cast<int64_t>(more));
  out.append("\">");
  appendInt(out, static_cast<int64_t>(more));
  out.append(
      " more, not listed here: the JSON export (<code>--json</code>) lists every one "
      "under <code>attention.");
  // The key completes the path into the JSON document, so it has to be the same key the JSON
  // export uses for this kind or the hint leads nowhere.
  out.append(info.key);
  out.append("</code>.</p>\n");
}

}  // namespace

// Appends the whole section, from its opening tag to its closing one. The attention list and the
// changes are only read, and the devices that the list points to must stay alive during the call.
void appendAttentionSection(std::string& out, const AttentionList& attention,
                            const DeviceChanges* changes) {
  out.append("<section id=\"attention\"><h2>Needs attention</h2>\n");
  // The reference time is optional; without one the note is left out, since there is no date to
  // state, and the rest of the section is written as usual.
  if (attention.rule.reference) {
    out.append("<p class=\"note\">As of ");
    std::string when;
    appendDateTimeMinutes(when, *attention.rule.reference);
    appendHtmlText(out, when);
    out.append(", the database's last update.</p>\n");
  }
  out.append("<div class=\"cards\">\n");
  std::string id;
  // A kind that applies gets its card even when its count is zero, so a reader can tell that it
  // was checked and nothing was found; a kind that does not apply gets no card.
  for (const AttentionKindInfo& info : kAttentionKinds) {
    if (!attention.applies(info)) continue;
    // assign replaces the id of the kind before, so the one string is reused and each id is the
    // fixed prefix plus this kind's key.
    id.assign("attention-count-").append(info.key);
    appendCount(out, id, info.label, static_cast<int64_t>(attention.count(info.kind)));
  }
  // A null pointer means the run had no comparison, and then the four cards are absent instead of
  // showing zeros.
  if (changes != nullptr) {
    appendCount(out, "attention-changes-new", "Changes: new",
                static_cast<int64_t>(changes->added.size()));
    appendCount(out, "attention-changes-gone", "Changes: gone",
                static_cast<int64_t>(changes->removed.size()));
    appendCount(out, "attention-changes-changed", "Changes: changed",
                static_cast<int64_t>(changes->changed.size()));
    // This figure is already a count, whereas the three above are the sizes of lists.
    appendCount(out, "attention-changes-unchanged", "Changes: unchanged", changes->unchanged);
  }
  out.append("</div>\n");

  std::string scratch;
  for (const AttentionKindInfo& info : kAttentionKinds) {
    const size_t total = attention.count(info.kind);
    // Unlike the cards, the blocks skip a count of zero, so no empty collapsible list is written.
    // A kind can therefore have a card and no block.
    if (total == 0) continue;
    out.append("<details id=\"attention-").append(info.key).append("\" data-count=\"");
    appendInt(out, static_cast<int64_t>(total));
    out.append("\"><summary>");
    appendKindHeading(out, info, attention.rule);
    out.append(": ");
    appendInt(out, static_cast<int64_t>(total));
    out.append("</summary>\n<ul class=\"attention-list\">\n");
    // With a total of 25 this gives 20 listed and 5 left for the closing note; with a total of 20
    // or less everything is listed and the note is omitted. The heading above still shows the full
    // total.
    const size_t shown = std::min(total, kAttentionOnPage);
    // Collisions are pairs of devices kept in a list of their own, so they cannot go through the
    // plain device lists of the other kinds. In both branches the index is unchecked: count for a
    // kind must not exceed the length of the list read here.
    if (info.kind == AttentionKind::kCollision) {
      for (size_t i = 0; i < shown; ++i) {
        const AddressCollision& collision = attention.collisions[i];
        // The item carries the address and name of the hidden device; the kept one adds only its
        // name and sighting further on.
        appendDeviceStart(out, *collision.hidden);
        out.append(" &middot; ");
        appendSighting(out, *collision.hidden, attention.rule, scratch);
        out.append(" &middot; hidden by ");
        appendHtmlText(out, hostOf(*collision.kept));
        out.append(", ");
        // scratch can serve both devices of the pair because the first sighting has already been
        // copied into out.
        appendSighting(out, *collision.kept, attention.rule, scratch);
        out.append("</li>\n");
      }
    } else {
      // The entries are pointers that are followed without a null check, so the list must hold
      // only existing devices.
      const std::vector<const Device*>& devices = attention.of(info.kind);
      for (size_t i = 0; i < shown; ++i) {
        appendDeviceStart(out, *devices[i]);
        out.append(" &middot; ");
        appendHtmlText(out, vendorOrUnknown(*devices[i]).name);
        out.append(" &middot; ");
        appendSighting(out, *devices[i], attention.rule, scratch);
        out.append("</li>\n");
      }
    }
    out.append("</ul>\n");
    // The note stands after the list but inside the collapsible block, so it folds away with it.
    // The test also keeps the unsigned subtraction above zero.
    if (total > shown) appendMore(out, info, total - shown);
    out.append("</details>\n");
  }
  out.append("</section>\n");
}

}  // namespace scan_report
