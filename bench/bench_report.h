// What every benchmark program prints: one line "BENCH-JSON: {...}" a run,
// made of the fields below, which the run scripts gather for bench/table.py.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bench {

std::string Num(std::string_view key, double value, const char* format = "%.3f");
std::string List(std::string_view key, const std::vector<double>& values);
std::string Text(std::string_view key, std::string_view value);
std::string Object(const std::vector<std::string>& fields);
void Print(const std::string& json);

double Median(std::vector<double> values);

// The number given as "--name=N" among the arguments after the mode, else `fallback`.
int IntOption(int argc, char** argv, const char* name, int fallback);

}  // namespace bench
