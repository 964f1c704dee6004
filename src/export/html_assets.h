// The fixed parts of the HTML report: its style sheet and its one script.
//
// Both live as files in src/export/assets/ and are embedded at build time as
// kReportStyle and kReportScript, each with its policy source kReportStyleSource
// and kReportScriptSource ("'sha256-<base64>'" of the text); the page holds
// them exactly as given and its Content-Security-Policy admits nothing else.
//
// The script reads the device rows from the text of the page's
// <noscript id="device-data"> element (which a browser running scripts keeps
// as unparsed text; one without scripts shows it as the table), then shows
// them in #device-table a page at a time (50, 100 or 500 rows, a page number
// box, first, previous, next and last), sorted by a clicked column header
// (numbers numerically, addresses by address, texts by code point, which is
// UTF-8 byte order; ties keep the map's order; a second click reverses),
// narrowed by the filter box (rows whose text contains the typed text, letter
// case ignored), and offers the filtered rows as a CSV download. It builds
// every element with DOM calls and writes device texts only as text content.
// The rows in the <noscript> element must follow each other as
// "<tr><td>f1<td>f2...<td>f16" (end tags left out, nothing in between) after
// "<tbody>" and before "</tbody>", each field escaped by appendHtmlText and
// no other markup. The script lets the list columns (th data-list) break only
// between their entries; the table without scripts keeps each list on one
// line (a break opportunity after every ";" in the page's text would add a
// twentieth to the size of a page of many devices).
#pragma once

#include "export/report_assets.h"
