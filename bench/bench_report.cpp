/*
 * Builds a line of JSON from strings. Num, List and Text each return a finished "key":value field,
 * Object joins such fields with commas, and Print writes the result. Keys and text are copied
 * unescaped, so they must hold no quotes or backslashes.
 */
#include "bench/bench_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

// "key": as the start of a field.
std::string Key(std::string_view key) {
  std::string out;
  out.append(1, '"').append(key).append("\":");
  return out;
}

}  // namespace

std::string Num(std::string_view key, double value, const char* format) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return Key(key).append(buf);
}

std::string List(std::string_view key, const std::vector<double>& values) {
  std::string out = Key(key).append("[");
  char buf[32];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%.2f", i ? "," : "", values[i]);
    out += buf;
  }
  return out + "]";
}

std::string Text(std::string_view key, std::string_view value) {
  return Key(key).append(1, '"').append(value).append(1, '"');
}

std::string Object(const std::vector<std::string>& fields) {
  std::string out = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
  return out + "}";
}

void Print(const std::string& json) {
  std::printf("BENCH-JSON: %s\n", json.c_str());
  // Pushes the line out at once even when stdout is a pipe.
  std::fflush(stdout);
}

// Sorts its own copy. An even count averages the middle two: 1, 2, 4, 9 give 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `name` includes the equals sign, because the number is read right after it. The first match
// wins.
int IntOption(int argc, char** argv, const char* name, int fallback) {
  const std::size_t n = std::strlen(name);
  for (int i = 2; i < argc; ++i)
    if (std::strncmp(argv[i], name, n) == 0) return std::atoi(argv[i] + n);
  return fallback;
}

}  // namespace bench
