#include "report/subnet_counts.h"

#include <algorithm>

#include "util/text.h"

namespace scan_report {

namespace {

constexpr std::string_view kKeyTail = ".0/24";
constexpr std::string_view kUnknownKey = "unknown";

}  // namespace

std::string SubnetCount::key() const {
  std::string text;
  text.reserve(head.size() + tail.size());
  appendKey(text);
  return text;
}

int compareKeys(const SubnetCount& a, const SubnetCount& b) {
  // Walks both joined texts byte by byte; only ties in count get here, so the
  // texts are never built.
  const size_t aSize = a.head.size() + a.tail.size();
  const size_t bSize = b.head.size() + b.tail.size();
  const size_t common = std::min(aSize, bSize);
  for (size_t i = 0; i < common; ++i) {
    const auto ac =
        static_cast<unsigned char>(i < a.head.size() ? a.head[i] : a.tail[i - a.head.size()]);
    const auto bc =
        static_cast<unsigned char>(i < b.head.size() ? b.head[i] : b.tail[i - b.head.size()]);
    if (ac != bc) return ac < bc ? -1 : 1;
  }
  if (aSize == bSize) return 0;
  return aSize < bSize ? -1 : 1;
}

bool subnetRankedBefore(const SubnetCount& a, const SubnetCount& b) {
  if (a.count != b.count) return a.count > b.count;
  return compareKeys(a, b) < 0;
}

void SubnetCounts::add(std::string_view ip) {
  if (auto prefix = subnetPrefix(ip)) {
    ++byPrefix_[*prefix];
  } else {
    ++unknown_;
  }
}

void SubnetCounts::merge(const SubnetCounts& other) {
  for (const auto& [prefix, count] : other.byPrefix_) byPrefix_[prefix] += count;
  unknown_ += other.unknown_;
}

std::vector<SubnetCount> SubnetCounts::entries() const {
  std::vector<SubnetCount> out;
  out.reserve(size());
  for (const auto& [prefix, count] : byPrefix_) out.push_back({prefix, kKeyTail, count});
  if (unknown_ > 0) out.push_back({kUnknownKey, {}, unknown_});
  return out;
}

}  // namespace scan_report
