// The yardstick of the speed benchmark: a bare DOM parse of a database file by
// a fast general-purpose JSON parser, doing nothing with the result. Built only
// by bench/compare.py, against the parser's Debian package; scan-report itself
// never depends on it.
#include <simdjson.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s file.json\n", argv[0]);
    return 2;
  }
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  auto error = parser.load(argv[1]).get(doc);
  if (error) {
    std::fprintf(stderr, "%s\n", simdjson::error_message(error));
    return 1;
  }
  // Touch the result so the parse cannot be skipped.
  simdjson::dom::object devices;
  if (doc["devices"].get(devices) == simdjson::SUCCESS) std::printf("%zu\n", devices.size());
  return 0;
}
