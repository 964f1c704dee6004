// The HTML page's attention section: what needs attention first, right after
// the page's header.
//
// appendAttentionSection appends <section id="attention">: cards with the
// count of every kind that applies (id "attention-count-<key>"), with a
// comparison the four counts of the changes block beside them, then one
// collapsible <details id="attention-<key>" data-count="N"> per kind with
// devices, listing every one of them (no cut) as <li data-ip="<primary IP>">
// with its system name (or primary IP), vendor and last sighting; an address
// collision lists the hidden device and the one shown instead. Kinds follow
// kAttentionKinds; every device text is escaped by appendHtmlText. Nothing
// here fails.
#pragma once

#include <string>

#include "report/attention.h"
#include "report/changes.h"

namespace scan_report {

// `changes` is nullptr without a comparison.
void appendAttentionSection(std::string& out, const AttentionList& attention,
                            const DeviceChanges* changes);

}  // namespace scan_report
