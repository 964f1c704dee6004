// The page's Content-Security-Policy admits its own script and style sheet:
// their hashes, computed when the tool was built, are checked here against the
// texts of a page the built tool writes, by node's own SHA-256.
//
// usage: SCAN_REPORT_BINARY=... SCAN_REPORT_DATABASE=... node --test page_policy_test.js
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {execFileSync} = require("node:child_process");

function between(page, open, close) {
  const from = page.indexOf(open);
  assert.ok(from >= 0, open);
  assert.strictEqual(page.indexOf(open, from + 1), -1, open + " occurs twice");
  const start = from + open.length;
  return page.slice(start, page.indexOf(close, start));
}

test("the policy holds the SHA-256 of the page's script and style sheet", () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "page-policy-"));
  const file = path.join(folder, "report.html");
  try {
    execFileSync(process.env.SCAN_REPORT_BINARY, ["--html", file, process.env.SCAN_REPORT_DATABASE],
                 {stdio: ["ignore", "ignore", "inherit"]});
    const page = fs.readFileSync(file, "utf8");
    const policy = between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
    const hash = (text) => "'sha256-" + crypto.createHash("sha256").update(text).digest("base64") + "'";
    const script = between(page, "<script>", "</script>");
    const style = between(page, "<style>", "</style>");
    assert.match(policy, /^default-src 'none'; /);
    assert.ok(policy.includes("script-src " + hash(script) + ";"), policy);
    assert.ok(policy.includes("style-src " + hash(style) + ";"), policy);
    // The embedded texts are the asset files byte for byte.
    const assets = path.join(__dirname, "../../../src/export/assets");
    assert.strictEqual(script, fs.readFileSync(path.join(assets, "report.js"), "utf8"));
    assert.strictEqual(style, fs.readFileSync(path.join(assets, "report.css"), "utf8"));
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
});
