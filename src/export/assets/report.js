// The report page's one script: shows the device table a page at a time,
// sortable, filterable and downloadable as CSV. It is embedded in the page at
// build time and admitted there by its SHA-256 alone.
//
// The table logic is plain functions (ReportTable below), so node runs them
// without a browser; the code at the end binds them to the page. Device texts
// reach the page only as text content, never as markup.
"use strict";

var ReportTable = (function () {
  var PAGE_SIZES = [50, 100, 500];

  // The escaper writes only these references; everything else is literal.
  var ENTITIES = {"&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": "\"", "&#39;": "'"};
  function decode(text) {
    if (text.indexOf("&") < 0) return text;
    return text.replace(/&(?:amp|lt|gt|quot|#39);/g, function (entity) {
      return ENTITIES[entity];
    });
  }

  // The rows of the no-script table's source text, each still escaped, its
  // fields joined by "<td>". Escaped texts hold no "<", so every "<tr><td>"
  // and "<td>" there is the table's own. A row is split into fields only when
  // shown, and a column is taken out of the rows only when it is sorted, which
  // keeps a large table quick to open.
  function splitRows(raw) {
    var from = raw.indexOf("<tbody>");
    var to = raw.lastIndexOf("</tbody>");
    if (from < 0 || to <= from) return [];
    return raw.slice(from + 7, to).split("<tr><td>").slice(1);
  }

  function fieldsOf(row) {
    var fields = row.split("<td>");
    for (var f = 0; f < fields.length; f++) fields[f] = decode(fields[f]);
    return fields;
  }

  function columnOf(rows, column) {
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
    return texts;
  }

  // A dotted IPv4 address (the first of a list) as a number; NaN otherwise.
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
  function compareIntegers(a, b) {
    var x = BigInt(a);
    var y = BigInt(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }

  function makeComparator(kind, texts) {
    var keys = null;
    if (kind !== "text") {
      keys = new Float64Array(texts.length);
      for (var k = 0; k < texts.length; k++) {
        keys[k] = kind === "number" ? numberKey(texts[k]) : addressKey(texts[k]);
      }
    }
    return function (i, j) {
      if (keys) {
        var x = keys[i];
        var y = keys[j];
        if (x === x && y === y) {
          if (x !== y) return x < y ? -1 : 1;
          // Equal as doubles; integers beyond 2^53 may still differ.
          if (kind === "number" && texts[i] !== texts[j]) return compareIntegers(texts[i], texts[j]);
          return 0;
        }
        // Not a number or address: after the others, in text order.
        if (x === x) return -1;
        if (y === y) return 1;
      }
      return compareCodePoints(texts[i], texts[j]);
    };
  }

  // The row numbers in the order of `texts` (one column) read as `kind`
  // ("number", "address" or "text"), ties in the map's order. Where every key
  // is a whole number from 0 to below 2^53 / (a power of two above the row
  // count), key and row pack into one exact double and a plain numeric sort
  // of those does it: on 100,000 rows that is many times quicker than a
  // comparison function.
  function sortedRows(texts, kind, descending) {
    var n = texts.length;
    if (kind !== "text") {
      var scale = 1;
      while (scale <= n) scale *= 2;
      var limit = 9007199254740992 / scale;
      var packed = new Float64Array(n);
      var packs = true;
      for (var i = 0; i < n && packs; i++) {
        var key = kind === "number" ? numberKey(texts[i]) : addressKey(texts[i]);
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
    var compare = makeComparator(kind, texts);
    var sign = descending ? -1 : 1;
    var sorted = new Array(n);
    for (var r = 0; r < n; r++) sorted[r] = r;
    sorted.sort(function (a, b) { return sign * compare(a, b) || a - b; });
    return sorted;
  }

  // One lower-cased text per row with its fields apart, for the filter.
  function haystackOf(rows) {
    var haystack = new Array(rows.length);
    for (var i = 0; i < rows.length; i++) {
      haystack[i] = decode(rows[i].split("<td>").join("\u0000")).toLowerCase();
    }
    return haystack;
  }

  // The rows of `order` whose text holds `needle`, letter case ignored.
  function filterRows(order, haystack, needle) {
    needle = needle.toLowerCase();
    if (needle === "") return order;
    return order.filter(function (row) { return haystack[row].indexOf(needle) >= 0; });
  }

  // Page `page` (from 0, held within the pages there are) of `count` rows:
  // {page, pages, start, end} with rows start (inclusive) to end (exclusive).
  function pageOf(count, size, page) {
    var pages = Math.max(1, Math.ceil(count / size));
    page = Math.floor(page);
    if (!(page >= 0)) page = 0;
    if (page > pages - 1) page = pages - 1;
    var start = page * size;
    return {page: page, pages: pages, start: start, end: Math.min(count, start + size)};
  }

  // The CSV text of `records` (arrays of fields) under `header`, quoted as the
  // CSV export quotes: a field holding a comma, a quote or a line break, one
  // starting with white space, and the field "\." go in double quotes.
  function csvField(text) {
    if (text === "") return text;
    if (/[",\r\n]/.test(text) || /^[ \t\n\v\f\r]/.test(text) || text === "\\.") {
      return "\"" + text.replace(/"/g, "\"\"") + "\"";
    }
    return text;
  }
  function csvText(header, records) {
    var lines = [header.map(csvField).join(",")];
    for (var i = 0; i < records.length; i++) lines.push(records[i].map(csvField).join(","));
    return lines.join("\n") + "\n";
  }

  return {
    PAGE_SIZES: PAGE_SIZES, decode: decode, splitRows: splitRows, fieldsOf: fieldsOf,
    columnOf: columnOf, addressKey: addressKey, numberKey: numberKey,
    compareCodePoints: compareCodePoints, sortedRows: sortedRows, haystackOf: haystackOf,
    filterRows: filterRows, pageOf: pageOf, csvField: csvField, csvText: csvText
  };
})();

if (typeof module === "object" && module.exports) module.exports = ReportTable;

// Puts the text of a column header into a button that calls sort() when
// clicked, so the header is reached and worked by keyboard too.
function makeSortButton(header, sort) {
  var button = document.createElement("button");
  button.type = "button";
  button.textContent = header.textContent;
  button.addEventListener("click", sort);
  header.textContent = "";
  header.appendChild(button);
}

// The full lists under the charts: a click on a column header sorts the rows
// in place, a second click reverses.
if (typeof document === "object") (function (T) {
  var tables = document.querySelectorAll("table.sortable");
  for (var t = 0; t < tables.length; t++) makeSortable(tables[t]);
  function makeSortable(table) {
    var headers = table.tHead.rows[0].cells;
    var sorted = -1;
    var descending = false;
    function sortBy(column) {
      descending = column === sorted ? !descending : false;
      sorted = column;
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      var texts = rows.map(function (row) { return row.cells[column].textContent; });
      var order = T.sortedRows(texts, headers[column].getAttribute("data-kind"), descending);
      var sortedBody = document.createElement("tbody");
      for (var i = 0; i < order.length; i++) sortedBody.appendChild(rows[order[i]]);
      table.replaceChild(sortedBody, body);
      for (var h = 0; h < headers.length; h++) {
        if (h === column) {
          headers[h].setAttribute("aria-sort", descending ? "descending" : "ascending");
        } else {
          headers[h].removeAttribute("aria-sort");
        }
      }
    }
    for (var h = 0; h < headers.length; h++) {
      if (headers[h].hasAttribute("data-kind")) makeSortButton(headers[h], sortBy.bind(null, h));
    }
  }
})(ReportTable);

// The device table.
if (typeof document === "object") (function (T) {
  function byId(id) { return document.getElementById(id); }
  var source = byId("device-data");
  var table = byId("device-table");
  var controls = byId("table-controls");
  var filterBox = byId("table-filter");
  var status = byId("table-status");
  var sizeBox = byId("page-size");
  var pageBox = byId("page-number");
  var pageCount = byId("page-count");
  var buttons = {first: byId("page-first"), prev: byId("page-prev"), next: byId("page-next"),
                 last: byId("page-last"), csv: byId("table-csv")};
  if (!source || !table || !controls || !filterBox || !status || !sizeBox || !pageBox ||
      !pageCount || !buttons.first || !buttons.prev || !buttons.next || !buttons.last ||
      !buttons.csv) return;

  var rows = T.splitRows(source.textContent);
  var headers = table.tHead.rows[0].cells;
  var names = [];
  var kinds = [];
  var lists = [];
  var identity = new Array(rows.length);
  for (var r = 0; r < rows.length; r++) identity[r] = r;
  var order = identity;
  var shown = identity;
  var size = 100;
  var page = 0;
  var sortColumn = -1;
  var descending = false;
  var haystack = null;
  var columns = [];

  function render() {
    var at = T.pageOf(shown.length, size, page);
    page = at.page;
    var body = document.createElement("tbody");
    for (var k = at.start; k < at.end; k++) {
      var fields = T.fieldsOf(rows[shown[k]]);
      var tr = document.createElement("tr");
      for (var c = 0; c < headers.length; c++) {
        var td = document.createElement("td");
        if (kinds[c] === "number") td.className = "number";
        var text = fields[c] === undefined ? "" : fields[c];
        if (lists[c]) {
          // A list breaks between its entries, never inside one.
          var entries = text.split(";");
          for (var e = 0; e < entries.length; e++) {
            if (e > 0) {
              td.appendChild(document.createTextNode(";"));
              td.appendChild(document.createElement("wbr"));
            }
            td.appendChild(document.createTextNode(entries[e]));
          }
        } else {
          td.textContent = text;
        }
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
    table.replaceChild(body, table.tBodies[0]);
    var said = shown.length === 0 ? "No rows" :
        "Rows " + (at.start + 1) + "\u2013" + at.end + " of " + shown.length;
    if (shown.length !== rows.length) said += " (filtered from " + rows.length + ")";
    status.textContent = said;
    pageBox.max = String(at.pages);
    pageBox.value = String(page + 1);
    pageCount.textContent = "of " + at.pages;
    buttons.first.disabled = buttons.prev.disabled = page === 0;
    buttons.next.disabled = buttons.last.disabled = page >= at.pages - 1;
  }

  function refilter() {
    if (filterBox.value !== "" && haystack === null) haystack = T.haystackOf(rows);
    shown = T.filterRows(order, haystack, filterBox.value);
    page = 0;
    render();
  }

  function sortBy(column) {
    descending = column === sortColumn ? !descending : false;
    sortColumn = column;
    if (!columns[column]) columns[column] = T.columnOf(rows, column);
    order = T.sortedRows(columns[column], kinds[column], descending);
    for (var h = 0; h < headers.length; h++) {
      if (h === column) {
        headers[h].setAttribute("aria-sort", descending ? "descending" : "ascending");
      } else {
        headers[h].removeAttribute("aria-sort");
      }
    }
    // The first column stays in view: sorting never scrolls the table sideways.
    refilter();
    table.setAttribute("data-sorted", column + (descending ? " descending" : " ascending"));
  }

  function downloadCsv() {
    var records = new Array(shown.length);
    for (var k = 0; k < shown.length; k++) records[k] = T.fieldsOf(rows[shown[k]]);
    var blob = new Blob([T.csvText(names, records)], {type: "text/csv;charset=utf-8"});
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = table.getAttribute("data-csv-name") || "devices.csv";
    document.body.appendChild(link);
    link.click();
    document.body.removeChild(link);
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  }

  for (var h = 0; h < headers.length; h++) {
    names.push(headers[h].textContent);
    kinds.push(headers[h].getAttribute("data-kind") || "text");
    lists.push(headers[h].hasAttribute("data-list"));
    makeSortButton(headers[h], sortBy.bind(null, h));
  }
  var pending = 0;
  filterBox.addEventListener("input", function () {
    clearTimeout(pending);
    pending = setTimeout(refilter, 120);
  });
  sizeBox.addEventListener("change", function () {
    var first = page * size;
    size = Number(sizeBox.value) || 100;
    page = Math.floor(first / size);
    render();
  });
  pageBox.addEventListener("change", function () {
    page = Number(pageBox.value) - 1;
    render();
  });
  buttons.first.addEventListener("click", function () { page = 0; render(); });
  buttons.prev.addEventListener("click", function () { page -= 1; render(); });
  buttons.next.addEventListener("click", function () { page += 1; render(); });
  buttons.last.addEventListener("click", function () { page = Infinity; render(); });
  buttons.csv.addEventListener("click", downloadCsv);

  render();
  controls.hidden = false;
  table.hidden = false;
  table.setAttribute("data-state", "ready");
})(ReportTable);
