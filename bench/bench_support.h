// What the benchmark programs share: the login answer they time, and the
// hand-over of the arguments that CLI11 left to Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace ZVK::Bench {

// A login answer of 200 bytes, the size of a real one: a user, a token of
// 't's, an expiry and one permission.
inline std::string LoginAnswer200() {
  std::string answer = "<LoginResponse><UserId>42</UserId><AccessToken>";
  const std::string tail =
      "</AccessToken><ExpirationTimestamp>1700000000</ExpirationTimestamp>"
      "<Permissions>public_profile</Permissions></LoginResponse>";
  answer += std::string(200 - answer.size() - tail.size(), 't');
  return answer + tail;
}

// Initialises Google Benchmark with the program's name and `rest`, what
// CLI11 did not take (--benchmark_filter=... and the like). False when one
// of them is not Google Benchmark's either (it has said so then).
inline bool InitializeGoogleBenchmark(char* program, std::vector<std::string> rest) {
  std::vector<char*> arguments{program};
  for (std::string& argument : rest) arguments.push_back(argument.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

}  // namespace ZVK::Bench
