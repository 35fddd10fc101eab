/*
 * Checks the format of a printed warning and that the log keeps a limited number of records until
 * they are drained.
 */
#include "utils/logger.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

TEST(Logger, PrintsALineAndKeepsTheLatestRecords) {
    testing::internal::CaptureStdout();
    log_message(LogLevel::Debug, "too detailed");
    // Writes one record more than the log holds, so record 0 is printed but no longer kept.
    for (std::size_t i = 0; i <= log_ring_capacity; ++i) log_warn("record {}", i);
    const auto output = testing::internal::GetCapturedStdout();
    EXPECT_THAT(output.substr(0, output.find('\n')),
                testing::MatchesRegex(R"([-0-9]{10} [:0-9]{8} \[WARN\] - record 0)"));

    const auto entries = drain_log_entries();
    ASSERT_EQ(entries.size(), log_ring_capacity);
    EXPECT_EQ(entries.front().message, "record 1");
    EXPECT_TRUE(drain_log_entries().empty());
}

}  // namespace
}  // namespace kestrune
