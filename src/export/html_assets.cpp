/*
 * Holds the report page's style sheet and script as two raw string literals. The script reads the
 * device rows out of the text of the device-data element, keeps them as escaped strings, and draws
 * 100 at a time into the table. State flows one way: sorting sets order, filtering derives shown
 * from order, and render draws the slice of shown that page selects. A new sort must therefore be
 * followed by filterRows and then render, as sortBy does. The two texts meet in shared names: the
 * style sheet draws the sort arrows from the aria-sort attribute and right-aligns the cells the
 * script gives the class number.
 */
#include "export/html_assets.h"

namespace scan_report {

// Colours: one blue for every bar (from a palette that stays distinct for the
// common kinds of colour blindness), dark text on light ground or the reverse,
// and black on white in print; no meaning rests on colour alone, since every
// bar carries its figures as text.
const std::string_view kReportStyle = R"CSS(
:root{--fg:#1b1f24;--muted:#57606a;--bg:#fff;--panel:#f6f8fa;--line:#d0d7de;--bar:#0072b2;--accent:#005a8c}
@media (prefers-color-scheme:dark){:root{--fg:#e6edf3;--muted:#9da7b3;--bg:#0d1117;--panel:#161b22;--line:#30363d;--bar:#56b4e9;--accent:#79c0ff}}
*{box-sizing:border-box}
[hidden]{display:none!important}
html{color-scheme:light dark}
body{margin:0;background:var(--bg);color:var(--fg);font:15px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif}
header,main{max-width:72rem;margin:0 auto;padding:0 1rem}
header{padding-top:1.25rem}
h1{font-size:1.6rem;margin:0 0 .25rem}
h2{font-size:1.2rem;margin:2rem 0 .6rem;border-bottom:1px solid var(--line);padding-bottom:.3rem}
h3{font-size:1rem;margin:1.2rem 0 .4rem}
.subtitle{color:var(--muted);margin:0;overflow-wrap:anywhere}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(11rem,1fr));gap:.75rem}
.card{background:var(--panel);border:1px solid var(--line);border-radius:6px;padding:.6rem .8rem}
.card .figure{font-size:1.5rem;font-weight:600}
.card .label,.note{color:var(--muted)}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.25rem 1rem;margin:0}
dl.facts dt{color:var(--muted)}
dl.facts dd{margin:0;overflow-wrap:anywhere}
figure{margin:0 0 1rem;overflow-x:auto}
svg.chart{display:block;width:100%;max-width:54rem;min-width:34rem;height:auto;font-size:12px}
svg.chart text{fill:var(--fg)}
svg.chart .label{text-anchor:end}
svg.chart .axis-label.end{text-anchor:end}
svg.chart .bar{fill:var(--bar)}
svg.chart .axis{stroke:var(--line)}
svg.chart .entry:hover .bar{fill:var(--accent)}
.table-wrap{overflow-x:auto;border:1px solid var(--line);border-radius:6px}
table{border-collapse:collapse;width:100%}
th,td{padding:.3rem .5rem;text-align:left;vertical-align:top;border-bottom:1px solid var(--line);white-space:pre-wrap;overflow-wrap:anywhere}
th{background:var(--panel);position:sticky;top:0}
table.devices{font-size:13px;width:max-content;min-width:100%}
table.devices td{max-width:22rem;overflow-wrap:normal}
table.devices th{white-space:nowrap}
th button{font:inherit;font-weight:600;color:inherit;background:none;border:0;padding:0;cursor:pointer;text-align:left}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
td.number,th.number{text-align:right}
.controls{display:flex;flex-wrap:wrap;gap:.5rem;align-items:center;margin:.5rem 0}
.controls input{flex:1 1 14rem;font:inherit;padding:.35rem .5rem;color:inherit;background:var(--bg);border:1px solid var(--line);border-radius:4px}
.controls button{font:inherit;padding:.3rem .7rem;color:inherit;background:var(--panel);border:1px solid var(--line);border-radius:4px;cursor:pointer}
.controls button:disabled{opacity:.5;cursor:default}
footer{max-width:72rem;margin:2rem auto;padding:0 1rem;color:var(--muted);font-size:.85rem}
@media (max-width:40rem){body{font-size:14px}dl.facts{grid-template-columns:1fr}dl.facts dd{margin-bottom:.3rem}}
@media print{
:root{--fg:#000;--muted:#333;--bg:#fff;--panel:#fff;--line:#999;--bar:#444;--accent:#444}
body{font-size:11pt}
.controls{display:none!important}
section,figure,tr{break-inside:avoid}
th{position:static}
svg.chart{min-width:0}
}
)CSS";

// Rows are known by their index in rows, so order, shown, the keys and haystack must all index
// alike. Sorting restarts from identity, so ties keep source order in both directions. With 100
// rows scale is 128: key 5 at row 3 packs to 5 * 128 + 3 = 643, and 643 % 128 gives back 3.
// Descending packs limit - 1 - key, leaving the row part ascending. A NaN key fails the range test
// and sends the column to the comparator. haystack joins fields with a NUL so typed text cannot
// match across two. The table stays hidden until the first render.
const std::string_view kReportScript = R"JS(
"use strict";
(function () {
  var source = document.getElementById("device-data");
  var table = document.getElementById("device-table");
  var controls = document.getElementById("table-controls");
  var filterBox = document.getElementById("table-filter");
  var status = document.getElementById("table-status");
  var prev = document.getElementById("page-prev");
  var next = document.getElementById("page-next");
  if (!source || !table || !controls || !filterBox || !status || !prev || !next) return;
  var PAGE_SIZE = 100;
  var ENTITIES = {"&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": "\"", "&#39;": "'",
                  "&#10;": "\n", "&#13;": "\r"};
  function decode(text) {
    if (text.indexOf("&") < 0) return text;
    return text.replace(/&(?:amp|lt|gt|quot|#39|#10|#13);/g, function (entity) {
      return ENTITIES[entity];
    });
  }

  // The rows, from the no-script table's source text: each row's fields
  // joined by "<td>", still escaped. Escaped texts hold no "<", so every
  // "<tr><td>" and "<td>" there is the table's own. A row is split into its
  // fields only when shown, and a column is taken out of every row only when
  // it is sorted, which keeps a large table quick to open.
  var rows = [];
  var raw = source.textContent;
  var from = raw.indexOf("<tbody>");
  var to = raw.lastIndexOf("</tbody>");
  if (from >= 0 && to > from) rows = raw.slice(from + 7, to).split("<tr><td>").slice(1);
  raw = null;

  function fieldsOf(row) {
    var fields = rows[row].split("<td>");
    for (var f = 0; f < fields.length; f++) fields[f] = decode(fields[f]);
    return fields;
  }
  var columnTexts = [];
  function columnOf(column) {
    if (columnTexts[column]) return columnTexts[column];
    var texts = new Array(rows.length);
    for (var i = 0; i < rows.length; i++) {
      var text = rows[i];
      var start = 0;
      for (var k = 0; k < column && start >= 0; k++) {
        start = text.indexOf("<td>", start);
        if (start >= 0) start += 4;
      }
      if (start < 0) {
        texts[i] = "";
        continue;
      }
      var end = text.indexOf("<td>", start);
      texts[i] = decode(end < 0 ? text.slice(start) : text.slice(start, end));
    }
    columnTexts[column] = texts;
    return texts;
  }

  var headers = table.tHead.rows[0].cells;
  var kinds = [];
  var identity = new Array(rows.length);
  for (var r = 0; r < rows.length; r++) identity[r] = r;
  var order = identity;
  var shown = identity;
  var page = 0;
  var sortColumn = -1;
  var descending = false;
  var haystack = null;

  // Addresses as numbers; NaN for a text that is not a dotted IPv4 address.
  function addressKey(text) {
    var first = text.split(";")[0];
    var parts = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(first);
    if (!parts) return NaN;
    var key = 0;
    for (var p = 1; p <= 4; p++) {
      var octet = Number(parts[p]);
      if (octet > 255) return NaN;
      key = key * 256 + octet;
    }
    return key;
  }
  function numberKey(text) {
    return /^-?\d+$/.test(text) ? Number(text) : NaN;
  }
  // Code point order, which is the byte order of the UTF-8 texts: UTF-16 code
  // units order every character below U+D800 correctly, but put U+E000 to
  // U+FFFF after the surrogates of the characters above U+FFFF.
  function compareCodePoints(a, b) {
    if (a === b) return 0;
    var n = Math.min(a.length, b.length);
    for (var i = 0; i < n; i++) {
      var x = a.charCodeAt(i);
      var y = b.charCodeAt(i);
      if (x === y) continue;
      if (x >= 0xD800 && y >= 0xD800) {
        x = x >= 0xE000 ? x - 0x800 : x + 0x2000;
        y = y >= 0xE000 ? y - 0x800 : y + 0x2000;
      }
      return x < y ? -1 : 1;
    }
    return a.length - b.length;
  }
  function compareUnits(a, b) {
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  function compareIntegers(a, b) {
    var x = BigInt(a);
    var y = BigInt(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  var comparators = [];
  function comparator(column) {
    if (!comparators[column]) comparators[column] = makeComparator(column);
    return comparators[column];
  }
  function makeComparator(column) {
    var kind = kinds[column];
    var texts = columnOf(column);
    var needsCodePoints = false;
    for (var i = 0; i < texts.length && !needsCodePoints; i++) {
      needsCodePoints = /[\uD800-\uFFFF]/.test(texts[i]);
    }
    var compareText = needsCodePoints ? compareCodePoints : compareUnits;
    if (kind === "text") {
      return function (i, j) { return compareText(texts[i], texts[j]); };
    }
    var keys = new Float64Array(rows.length);
    for (var k = 0; k < rows.length; k++) {
      keys[k] = kind === "number" ? numberKey(texts[k]) : addressKey(texts[k]);
    }
    return function (i, j) {
      var x = keys[i];
      var y = keys[j];
      if (x !== x || y !== y) {  // NaN: not a number or address, after the others
        if (x === x) return -1;
        if (y === y) return 1;
        return compareText(texts[i], texts[j]);
      }
      if (x !== y) return x < y ? -1 : 1;
      // Equal as doubles; integers beyond 2^53 may still differ.
      if (kind === "number" && texts[i] !== texts[j]) return compareIntegers(texts[i], texts[j]);
      return 0;
    };
  }

  function filterRows() {
    var needle = filterBox.value.toLowerCase();
    if (needle === "") {
      shown = order;
      return;
    }
    if (haystack === null) {
      haystack = new Array(rows.length);
      for (var i = 0; i < rows.length; i++) {
        haystack[i] = decode(rows[i].split("<td>").join("\u0000")).toLowerCase();
      }
    }
    shown = order.filter(function (row) { return haystack[row].indexOf(needle) >= 0; });
  }

  function render() {
    var pages = Math.max(1, Math.ceil(shown.length / PAGE_SIZE));
    if (page >= pages) page = pages - 1;
    var start = page * PAGE_SIZE;
    var end = Math.min(shown.length, start + PAGE_SIZE);
    var body = document.createElement("tbody");
    for (var k = start; k < end; k++) {
      var row = fieldsOf(shown[k]);
      var tr = document.createElement("tr");
      for (var c = 0; c < headers.length; c++) {
        var td = document.createElement("td");
        if (kinds[c] === "number") td.className = "number";
        td.textContent = row[c] === undefined ? "" : row[c];
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
    table.replaceChild(body, table.tBodies[0]);
    var text = shown.length === 0 ? "No rows" :
        "Rows " + (start + 1) + "\u2013" + end + " of " + shown.length;
    if (shown.length !== rows.length) text += " (filtered from " + rows.length + ")";
    status.textContent = text;
    prev.disabled = page === 0;
    next.disabled = page >= pages - 1;
  }

  var columnKeys = [];
  // The rows in the order of `column`, ties in the map's order. Where every
  // key is a whole number from 0 to below 2^53 / (a power of two above the
  // row count), key and row pack into one exact double and a plain numeric
  // sort of those does it, which is many times quicker than a comparison
  // function on a large table.
  function sortedRows(column) {
    var n = rows.length;
    if (kinds[column] !== "text") {
      if (!columnKeys[column]) {
        var texts = columnOf(column);
        var keys = new Float64Array(n);
        for (var k = 0; k < n; k++) {
          keys[k] = kinds[column] === "number" ? numberKey(texts[k]) : addressKey(texts[k]);
        }
        columnKeys[column] = keys;
      }
      var keyOf = columnKeys[column];
      var scale = 1;
      while (scale <= n) scale *= 2;
      var limit = 9007199254740992 / scale;
      var packed = new Float64Array(n);
      var packs = true;
      for (var i = 0; i < n && packs; i++) {
        var key = keyOf[i];
        packs = key >= 0 && key < limit && key === Math.floor(key);
        packed[i] = (descending ? limit - 1 - key : key) * scale + i;
      }
      if (packs) {
        packed.sort();
        var result = new Array(n);
        for (var j = 0; j < n; j++) result[j] = packed[j] % scale;
        return result;
      }
    }
    var compare = comparator(column);
    var sign = descending ? -1 : 1;
    var sorted = identity.slice();
    sorted.sort(function (a, b) { return sign * compare(a, b) || a - b; });
    return sorted;
  }

  function sortBy(column) {
    if (column === sortColumn) {
      descending = !descending;
    } else {
      sortColumn = column;
      descending = false;
    }
    order = sortedRows(column);
    for (var h = 0; h < headers.length; h++) {
      if (h === column) {
        headers[h].setAttribute("aria-sort", descending ? "descending" : "ascending");
      } else {
        headers[h].removeAttribute("aria-sort");
      }
    }
    filterRows();
    page = 0;
    render();
    table.setAttribute("data-sorted", column + (descending ? " descending" : " ascending"));
  }

  for (var h = 0; h < headers.length; h++) {
    kinds.push(headers[h].getAttribute("data-kind") || "text");
    var button = document.createElement("button");
    button.type = "button";
    button.textContent = headers[h].textContent;
    button.addEventListener("click", sortBy.bind(null, h));
    headers[h].textContent = "";
    headers[h].appendChild(button);
  }
  var pending = 0;
  filterBox.addEventListener("input", function () {
    clearTimeout(pending);
    pending = setTimeout(function () {
      filterRows();
      page = 0;
      render();
    }, 120);
  });
  prev.addEventListener("click", function () { page -= 1; render(); });
  next.addEventListener("click", function () { page += 1; render(); });

  render();
  controls.hidden = false;
  table.hidden = false;
  table.setAttribute("data-state", "ready");
})();
)JS";

}  // namespace scan_report
