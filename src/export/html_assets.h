// The fixed parts of the HTML report: its style sheet and its one script.
//
// Both are constants, embedded as the text of the page's <style> and <script>
// elements exactly as given here; the page's Content-Security-Policy admits
// them by the SHA-256 of these texts and nothing else.
//
// The script reads the device rows from the text of the page's
// <noscript id="device-data"> element (which a browser running scripts keeps
// as unparsed text; one without scripts shows it as the table), then shows
// them in #device-table a page at a time, sorted by a clicked column header
// (numbers numerically, addresses by address, texts by code point, which is
// UTF-8 byte order; ties keep the map's order; a second click reverses) and
// narrowed by the filter box (rows whose text contains the typed text, letter
// case ignored). It builds every element with DOM calls and writes device
// texts only as text content. The rows in the <noscript> element must follow
// each other as "<tr><td>f1<td>f2...<td>f16" (end tags left out, nothing in
// between) after "<tbody>" and before "</tbody>", each field escaped by
// appendHtmlText.
#pragma once

#include <string_view>

namespace scan_report {

extern const std::string_view kReportStyle;
extern const std::string_view kReportScript;

}  // namespace scan_report
