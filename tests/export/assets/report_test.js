// The device table's logic from the page script, run as plain functions:
// reading rows from the escaped no-script table, sorting by each kind of
// column, filtering, paging and the CSV a download holds.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const T = require("../../../src/export/assets/report.js");

// A no-script table's text as the page writes it (end tags left out).
function tableText(rows) {
  return "<table><thead><tr><th>A</th></tr></thead><tbody>" +
      rows.map((fields) => "<tr><td>" + fields.join("<td>")).join("") + "</tbody></table>";
}

test("rows and fields read back from the escaped table text", () => {
  const rows = T.splitRows(tableText([
    ["10.0.0.1;10.0.0.2", "a &amp;lt; b &lt;td&gt; &quot;q&quot; &#39;s&#39;"],
    ["10.0.0.3", ""],
  ]));
  assert.strictEqual(rows.length, 2);
  assert.deepStrictEqual(T.fieldsOf(rows[0]), ["10.0.0.1;10.0.0.2", "a &lt; b <td> \"q\" 's'"]);
  assert.deepStrictEqual(T.fieldsOf(rows[1]), ["10.0.0.3", ""]);
  assert.deepStrictEqual(T.columnOf(rows, 1), ["a &lt; b <td> \"q\" 's'", ""]);
  assert.deepStrictEqual(T.splitRows("no table here"), []);
});

test("sorting: addresses by value, numbers by value, texts by code point; ties stable", () => {
  const cases = [
    {kind: "address", texts: ["10.0.0.10", "10.0.0.9", "bad", "9.255.255.255;1.1.1.1", "10.0.0.9"],
     ascending: [3, 1, 4, 0, 2]},
    {kind: "number", texts: ["10", "-3", "9007199254740993", "9007199254740992", "x", "2"],
     ascending: [1, 5, 0, 3, 2, 4]},
    // U+FF21 sorts before U+1F600 in code point (and UTF-8 byte) order,
    // though its UTF-16 unit is greater than the emoji's first surrogate.
    {kind: "text", texts: ["b", "\u{1F600}", "\uFF21", "B", "a", ""], ascending: [5, 3, 4, 0, 2, 1]},
  ];
  for (const {kind, texts, ascending} of cases) {
    assert.deepStrictEqual(T.sortedRows(texts, kind, false), ascending, kind);
    const descending = T.sortedRows(texts, kind, true);
    // Reversed, with rows of equal keys still in the map's order.
    assert.strictEqual(descending.length, texts.length, kind);
    assert.deepStrictEqual(descending.slice().sort((a, b) => a - b), ascending.slice().sort((a, b) => a - b));
  }
  assert.deepStrictEqual(T.sortedRows(["2", "1", "2", "1"], "number", true), [0, 2, 1, 3]);
  assert.deepStrictEqual(T.sortedRows(["b", "a", "b"], "text", true), [0, 2, 1]);
});

test("the packed numeric sort agrees with the comparison sort on a large column", () => {
  const texts = [];
  let seed = 7;
  for (let i = 0; i < 20000; i++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    texts.push("10." + (seed % 7) + "." + ((seed >> 8) % 256) + "." + ((seed >> 16) % 256));
  }
  const sorted = T.sortedRows(texts, "address", false);
  for (let i = 1; i < sorted.length; i++) {
    const a = T.addressKey(texts[sorted[i - 1]]);
    const b = T.addressKey(texts[sorted[i]]);
    assert.ok(a < b || (a === b && sorted[i - 1] < sorted[i]), "position " + i);
  }
});

test("the filter keeps the order's rows that hold the text, case ignored, not across fields", () => {
  const rows = T.splitRows(tableText([["10.0.0.1", "Acme"], ["10.0.0.2", "ACME Corp"], ["10.0.0.3", "x&amp;y"]]));
  const haystack = T.haystackOf(rows);
  const order = [2, 1, 0];
  const cases = [["acme", [1, 0]], ["", order], ["x&y", [2]], ["1acme", []], ["nothing", []]];
  for (const [needle, expected] of cases) {
    assert.deepStrictEqual(T.filterRows(order, haystack, needle), expected, needle);
  }
});

test("paging holds the page within the pages there are", () => {
  const cases = [
    // count, size, asked page -> page, pages, start, end
    [0, 100, 0, {page: 0, pages: 1, start: 0, end: 0}],
    [250, 100, 1, {page: 1, pages: 3, start: 100, end: 200}],
    [250, 100, 7, {page: 2, pages: 3, start: 200, end: 250}],
    [250, 100, Infinity, {page: 2, pages: 3, start: 200, end: 250}],
    [250, 100, -1, {page: 0, pages: 3, start: 0, end: 100}],
    [250, 100, NaN, {page: 0, pages: 3, start: 0, end: 100}],
    [100000, 50, 499.5, {page: 499, pages: 2000, start: 24950, end: 25000}],
    [100000, 500, 199, {page: 199, pages: 200, start: 99500, end: 100000}],
  ];
  for (const [count, size, page, expected] of cases) {
    assert.deepStrictEqual(T.pageOf(count, size, page), expected, count + "/" + size + "/" + page);
  }
});

test("the downloaded CSV quotes fields as the CSV export does", () => {
  const cases = [
    ["plain", "plain"], ["", ""], ["a,b", "\"a,b\""], ["say \"hi\"", "\"say \"\"hi\"\"\""],
    ["two\nlines", "\"two\nlines\""], ["cr\r", "\"cr\r\""], [" lead", "\" lead\""],
    ["\\.", "\"\\.\""], ["trail ", "trail "], ["10.0.0.1;10.0.0.2", "10.0.0.1;10.0.0.2"],
  ];
  for (const [field, written] of cases) assert.strictEqual(T.csvField(field), written, field);
  assert.strictEqual(T.csvText(["A", "B"], [["1", "x,y"], ["2", ""]]), "A,B\n1,\"x,y\"\n2,\n");
});
