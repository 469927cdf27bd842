// Reading whole numbers out of typed or received text: blanks, signs, the three bases, where the number stops,
// and numbers too large for 64 bits, which must never wrap round.
#include "progtools/parse_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

// The clamping results: any value past the 64-bit range reads as one of these and never wraps
// round.
constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

struct ParseCase {
    const char *name;
    std::string text;
    int64_t value;
};

// Lets googletest print a case by its name rather than by its bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseIntegerTest : public ::testing::TestWithParam<ParseCase> {};

// On failure the text is shown in quotes, so blanks and empty input are visible.
TEST_P(ParseIntegerTest, Reads)
{
    const ParseCase &c = GetParam();
    EXPECT_EQ(parseInteger(c.text), c.value) << '"' << c.text << '"';
}

// Text with no number reads as 0, and only spaces and tabs are skipped, not newlines. One optional
// sign may come before a $ (hex) or % (binary) prefix. Reading stops at the first character that
// is not a digit of the base. Out-of-range values clamp: $FFFFFFFFFFFFFFFF is 2^64-1 and reads as
// MAX, while -% followed by 1 and 63 zeros is exactly -2^63, which is MIN.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIntegerTest, ::testing::Values(
    // Nothing to read
    ParseCase{"empty", "", 0}, ParseCase{"word", "abc", 0}, ParseCase{"sign_alone", "-", 0},
    ParseCase{"dollar_alone", "$", 0}, ParseCase{"percent_not_binary", "%2", 0},
    ParseCase{"blanks_alone", " \t ", 0}, ParseCase{"newline_is_not_a_blank", "\n5", 0},
    ParseCase{"two_signs", "--5", 0}, ParseCase{"blank_after_sign", "- 5", 0},
    // Decimal
    ParseCase{"digit", "7", 7}, ParseCase{"number", "1234567890", 1234567890},
    ParseCase{"leading_zeros", "007", 7}, ParseCase{"plus", "+12", 12}, ParseCase{"minus", "-12", -12},
    ParseCase{"minus_zero", "-0", 0}, ParseCase{"blanks_and_tabs_first", " \t 42", 42},
    ParseCase{"stops_at_a_blank", "3 apples", 3}, ParseCase{"stops_at_a_letter", "12abc", 12},
    ParseCase{"stops_at_a_point", "2.9", 2}, ParseCase{"stops_at_a_newline", "12\n34", 12},
    ParseCase{"hex_letters_are_not_decimal", "12ab", 12},
    // Hexadecimal and base 2
    ParseCase{"hex", "$ff", 255}, ParseCase{"hex_capitals", "$FF", 255}, ParseCase{"hex_negative", "-$10", -16},
    ParseCase{"hex_stops_at_g", "$1g", 1}, ParseCase{"binary", "%101", 5}, ParseCase{"binary_negative", "-%11", -3},
    ParseCase{"binary_stops_at_2", "%1012", 5},
    // The ends of 64 bits, and beyond: too large stays too large
    ParseCase{"largest", "9223372036854775807", MAX}, ParseCase{"smallest", "-9223372036854775808", MIN},
    ParseCase{"one_past_largest", "9223372036854775808", MAX},
    ParseCase{"one_past_smallest", "-9223372036854775809", MIN},
    ParseCase{"twenty_digits", "99999999999999999999", MAX},
    ParseCase{"twenty_digits_negative", "-99999999999999999999", MIN},
    ParseCase{"hundred_digits_then_more", std::string(100, '9') + " 5", MAX},
    ParseCase{"hex_largest", "$7FFFFFFFFFFFFFFF", MAX}, ParseCase{"hex_all_ones_is_too_large", "$FFFFFFFFFFFFFFFF", MAX},
    ParseCase{"hex_smallest", "-$8000000000000000", MIN},
    ParseCase{"binary_62_ones", "%" + std::string(62, '1'), (int64_t(1) << 62) - 1},
    ParseCase{"binary_63_ones_fit", "%" + std::string(63, '1'), MAX},
    ParseCase{"binary_64_ones_too_large", "%" + std::string(64, '1'), MAX},
    ParseCase{"binary_64_ones_negative", "-%1" + std::string(63, '0'), MIN},
    ParseCase{"binary_65_digits_negative", "-%1" + std::string(64, '0'), MIN}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
