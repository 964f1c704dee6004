// The HTML page's attention section: what needs attention first, right after
// the page's header.
//
// appendAttentionSection appends <section id="attention">: cards with the
// count of every kind that applies (id "attention-count-<key>"), with a
// comparison the four counts of the changes block beside them, then one
// collapsible <details id="attention-<key>" data-count="N"> per kind with
// devices. It lists the kind's first kAttentionOnPage devices, in the
// attention list's order, as <li data-ip="<primary IP>"> with the system name
// (or primary IP), vendor and last sighting (an address collision: the hidden
// device and the one shown instead), and after them, when there are more,
// <p class="more" data-more="M"> saying how many more and that the JSON
// document lists every one under attention.<key>. The cut keeps the page
// light: written in full, the lists of 100,000 devices were a quarter of it.
// Kinds follow kAttentionKinds; every device text is escaped by
// appendHtmlText. Nothing here fails.
#pragma once

#include <cstddef>
#include <string>

#include "report/attention.h"
#include "report/changes.h"

namespace scan_report {

// At most this many devices of each kind are listed on the page, as many as a
// chart draws bars.
inline constexpr size_t kAttentionOnPage = 20;

// `changes` is nullptr without a comparison.
void appendAttentionSection(std::string& out, const AttentionList& attention,
                            const DeviceChanges* changes);

}  // namespace scan_report
