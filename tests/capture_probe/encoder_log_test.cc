// The probe log in this test process: the line layout and its time stamp,
// the line break of the platform, and whole lines from concurrent threads.
#include "capture_probe/encoder_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "os/local_time.h"
#include "os/text_line_break.h"
#include "tests/capture_probe/process_log.h"
#include "tests/support/child_output.h"

namespace ZVK::Testing {
namespace {

using OutputDuplication::EncoderLog;

// The stamp comes from FormatLogLine itself with empty texts, so the bounds have the same layout
// as written lines. Its 23 characters are "[ " (2), date and time (19) and " ]" (2).
std::string StampNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return OutputDuplication::FormatLogLine(Os::LocalTime(now), "", "").substr(0, 23);
}

TEST(EncoderLogTest, LineLayout) {
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from 0, so 118 and 2 stand for March 2018. The one-digit
  // month, day, hour, minute and second check the padding with zeros.
  time.tm_year = 2018 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 7;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 3;
  EXPECT_EQ(OutputDuplication::FormatLogLine(time, "Create device failed", "Not implemented."),
            "[ 2018-03-07 09:05:03 ][ERROR]: Create device failed: Not implemented.");
  // An hour past noon shows the 24-hour clock, and empty texts must leave both separators in
  // place.
  time.tm_hour = 21;
  EXPECT_EQ(OutputDuplication::FormatLogLine(time, "", ""), "[ 2018-03-07 21:05:03 ][ERROR]: : ");
}

TEST(EncoderLogTest, LineIsStampedWithTheLocalTimeOfWritingAndEndsWithThePlatformBreak) {
  const std::string path = ProcessLogDirectory() + EncoderLog::kFileName;
  EncoderLog& log = EncoderLog::instance();  // creates or truncates the file first
  const std::size_t before = ReadFile(path).size();
  // Stamps taken before and after the write bracket it, so the test also holds when the second
  // changes in between.
  const std::string earliest = StampNow();
  log.logError("Output get desc failed", "detail text");
  const std::string latest = StampNow();

  const std::string written = ReadFile(path).substr(before);
  const std::string lineBreak = Os::TextLineBreak();
  // Guards the subtractions below: sizes are unsigned, so a text shorter than the line break would
  // wrap around to a huge position.
  ASSERT_GT(written.size(), 23 + lineBreak.size());
  EXPECT_EQ(written.substr(written.size() - lineBreak.size()), lineBreak);
  const std::string line = written.substr(0, written.size() - lineBreak.size());
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line only: " << written;
  ASSERT_TRUE(StartsWithTimeStamp(line)) << line;
  // Same-width fields: text order is time order.
  EXPECT_LE(earliest, line.substr(0, 23));
  EXPECT_GE(latest, line.substr(0, 23));
  EXPECT_EQ(AfterTimeStamp(line), "[ERROR]: Output get desc failed: detail text");
}

TEST(EncoderLogTest, OneInstanceForTheProcess) {
  EncoderLog* seenOnThread = nullptr;
  std::thread other([&] { seenOnThread = &EncoderLog::instance(); });
  // The join comes before seenOnThread is read, so the pointer needs no lock.
  other.join();
  EXPECT_EQ(&EncoderLog::instance(), seenOnThread);
}

TEST(EncoderLogTest, ConcurrentLinesStayWhole) {
  constexpr int kLinesPerThread = 300;
  // Long texts, so that a line split into several writes would show.
  const std::string first(200, 'a');
  const std::string second(200, 'b');
  // The watch starts before the threads do, so lines of earlier tests are not counted.
  const LogWatch log;
  auto write = [](const std::string& text) {
    for (int i = 0; i < kLinesPerThread; ++i) EncoderLog::instance().logError(text, text);
  };
  std::thread one(write, first);
  std::thread two(write, second);
  one.join();
  two.join();

  int firsts = 0;
  int seconds = 0;
  const std::vector<std::string> lines = log.NewLines();
  for (const std::string& line : lines) {
    ASSERT_TRUE(StartsWithTimeStamp(line)) << line;
    const std::string rest = AfterTimeStamp(line);
    if (rest == "[ERROR]: " + first + ": " + first) {
      ++firsts;
    } else if (rest == "[ERROR]: " + second + ": " + second) {
      ++seconds;
    } else {
      ADD_FAILURE() << "mixed line: " << line;
    }
  }
  // The total of 600 lines shows lost or extra ones; the two counts below show that each thread
  // got all of its 300 through.
  EXPECT_EQ(lines.size(), 2u * kLinesPerThread);
  EXPECT_EQ(firsts, kLinesPerThread);
  EXPECT_EQ(seconds, kLinesPerThread);
}

}  // namespace
}  // namespace ZVK::Testing
