// The formatter on its own: the C directives it writes, where a message ends, and what it refuses.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "formatting.h"

using namespace visasim;

namespace {

// Leaves the FormattedText with the caller, so a test can look at the status, the text and the
// message ends together, refusals included.
ViStatus format(FormattedText& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ViStatus status = format_text(format, &args, out);
    va_end(args);
    return status;
}

// For formats that must succeed. A failing status is recorded without stopping the test, and
// whatever text was written is still returned for the caller's comparison.
std::string formatted(const char* f, ...) {
    FormattedText out;
    va_list args;
    va_start(args, f);
    ViStatus status = format_text(f, &args, out);
    va_end(args);
    EXPECT_EQ(status, VI_SUCCESS) << f;
    return out.text;
}

}  // namespace

TEST(Format, WritesTheCDirectives) {
    EXPECT_EQ(formatted("HEADER OFF\n"), "HEADER OFF\n");
    EXPECT_EQ(formatted("SELECT:CH%d ON\n", 2), "SELECT:CH2 ON\n");
    // Variadic arguments are not converted to what the directive wants, so each literal carries
    // the matching type: -7L for %ld, 255u for %x.
    EXPECT_EQ(formatted("%ld|%5d|%-3d|%+d|%x|%X|%o|%u", -7L, 42, 1, 3, 255u, 255u, 8u, 4000000000u),
              "-7|   42|1  |+3|ff|FF|10|4000000000");
    EXPECT_EQ(formatted("%s=%c%%", "name", 'v'), "name=v%");
    EXPECT_EQ(formatted("%.3f %e %g", 2.5, 25.0, 0.04), "2.500 2.500000e+01 0.04");
    // Each * takes an int from the arguments ahead of the value: width 4 pads 7 to four places,
    // precision 2 cuts "abcdef" to "ab".
    EXPECT_EQ(formatted("[%*d] [%.*s]", 4, 7, 2, "abcdef"), "[   7] [ab]");
    // 1LL << 40 does not fit in 32 bits, so a dropped ll would show in the digits.
    EXPECT_EQ(formatted("%lld %hd", 1LL << 40, 5), "1099511627776 5");
}

// The ends are offsets just past a newline: "A\n" ends at 2 and "B x\ny\n" adds six bytes, giving
// 8. Counting the argument's newline would add a 6.
TEST(Format, MarksEndAfterEveryNewlineOfTheFormatOnly) {
    FormattedText out;
    ASSERT_EQ(format(out, "A\nB %s\n", "x\ny"), VI_SUCCESS);
    EXPECT_EQ(out.text, "A\nB x\ny\n");
    // The newline inside the argument is data, not the end of a message.
    EXPECT_EQ(out.ends, (std::vector<std::size_t>{2, 8}));
}

TEST(Format, RefusesWhatItCannotWriteSafely) {
    struct Case {
        const char* format;
        ViStatus status;
    };
    const Case cases[] = {
        {"abc%", VI_ERROR_INV_FMT},        {"%99999999d", VI_ERROR_INV_FMT}, {"%.70000f", VI_ERROR_INV_FMT},
        {"%b", VI_ERROR_NSUP_FMT},         {"%,3d", VI_ERROR_NSUP_FMT},      {"%@1d", VI_ERROR_NSUP_FMT},
        {"%q", VI_ERROR_NSUP_FMT},         {"%Ld", VI_ERROR_INV_FMT},        {"%ls", VI_ERROR_NSUP_FMT},
    };
    // The same int 1 goes with each format, even where a double or a pointer would be read, so the
    // refusal has to come from the format before the argument is fetched.
    for (const Case& c : cases) {
        FormattedText out;
        EXPECT_EQ(format(out, c.format, 1), c.status) << c.format;
    }
    FormattedText out;
    EXPECT_EQ(format(out, "%s", static_cast<const char*>(nullptr)), VI_ERROR_USER_BUF);
    // With no argument list either, the null format must be refused before the list is touched.
    EXPECT_EQ(format_text(nullptr, nullptr, out), VI_ERROR_USER_BUF);
}
