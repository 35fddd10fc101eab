/*
 * Checks which sanitizer reports count as a fault, by writing report files into a temporary
 * directory and having check_child_reports judge them. Reports of memory running out must pass,
 * undefined behaviour must fail.
 */
#include <gmock/gmock.h>

#include "base/file.hpp"
#include "fuzz/child_reports.hpp"
#include "support/files.hpp"

namespace kestrune::fuzz {
namespace {

using namespace test;
using testing::HasSubstr;

TEST(ChildReports, AFaultFailsTheLoadAndTheMemoryLimitAtWorkDoesNot) {
    const TempDir reports;
    // AddressSanitizer calls each of these three an error: memory exhausted, a size above its
    // maximum, and a mapping that failed.
    reports.write("report.11",
                  "==11==ERROR: AddressSanitizer: allocator is out of memory trying to allocate 0x40000000 "
                  "bytes\nSUMMARY: AddressSanitizer: out-of-memory in operator new(unsigned long)\n");
    reports.write("report.12",
                  "==12==ERROR: AddressSanitizer: requested allocation size 0x200000000000 exceeds maximum "
                  "supported size\nSUMMARY: AddressSanitizer: allocation-size-too-big in operator new\n");
    reports.write("report.13",
                  "==13==ERROR: AddressSanitizer failed to allocate 0x200000 (2097152) bytes of "
                  "LargeMmapAllocator (error code: 12)\n");
    EXPECT_TRUE(check_child_reports(reports.path()));

    reports.write("report.14",
                  "draco_child.cpp:9:35: runtime error: signed integer overflow\n"
                  "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior draco_child.cpp:9:35\n");
    const auto fault = check_child_reports(reports.path());
    ASSERT_FALSE(fault);
    EXPECT_THAT(fault.error().message, HasSubstr("signed integer overflow"));
    // The failing check must also clear the directory, so that a fault is told once and not held
    // against the next load.
    EXPECT_TRUE(must(is_empty_directory(reports.path())));
    EXPECT_TRUE(check_child_reports(reports.path()));
}

}  // namespace
}  // namespace kestrune::fuzz
