"""What the HTML page is expected to show, worked out by the tests themselves
from the CSV of the same run: shared by the page checks with and without a
browser, so both hold the page to one model."""
import re


def as_shown(text):
    """A text as the page shows it: C0 controls and DEL as their Control Pictures,
    C1 controls and noncharacters as U+FFFD (HTML has no place for them)."""
    def shown(match):
        c = ord(match.group(0))
        if c < 0x20:
            return chr(0x2400 + c)
        return "\u2421" if c == 0x7F else "\ufffd"
    return re.sub("[\x00-\x1f\x7f-\x9f\ufdd0-\ufdef\ufffe\uffff]", shown, text)


def percent(count, total):
    return "%.1f%%" % (count / total * 100 if total else 0.0)


def subnet_key(ip):
    parts = ip.split(".")
    return "unknown" if len(parts) < 3 else ".".join(parts[:3]) + ".0/24"


def confidence_label(score):
    score = int(score)
    return "High (80-100%)" if score >= 80 else "Medium (50-79%)" if score >= 50 else "Low (0-49%)"


def ranked(counter):
    return sorted(counter.items(), key=lambda item: (-item[1], item[0].encode("utf-8")))
