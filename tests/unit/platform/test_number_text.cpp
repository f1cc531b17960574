// The text a numeric control shows for a value: fixed notation with the control's
// precision, in the classic locale whatever the process's locale says.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/control_rules.h"

using kvex::ctrl_rules::NumberText;

namespace {

// What a classic-locale stream prints: the notation the fields have always shown.
std::string StreamText(double v, int precision) {
    // The stream stands as the reference for the tests, so each setting that shapes its output is
    // fixed here and none is left to the process.
    std::ostringstream os;
    // A new stream copies the global locale, which a test in this program changes. Without this
    // line a decimal comma could get into the expected text.
    os.imbue(std::locale::classic());
    // The mask clears any scientific flag along with setting fixed. In the default notation the
    // precision would count significant digits, so 12.3456 at 2 would print as 12 and not as
    // 12.35.
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(precision);
    os << v;
    return os.str();
}

TEST(NumberText, ShowsWhatTheClassicStreamShows) {
    // Values such as 0.5, 2.5 and 0.125 are exact in binary and so form true rounding ties, while
    // 2.675 is stored slightly below its decimal form and gives 2.67 at two decimals. The tiny
    // negatives check that the sign survives rounding to zero, and the largest double has 309
    // digits before the point.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             1.5,
                             2.5,
                             0.125,
                             0.375,
                             2.675,
                             1.005,
                             -2.345,
                             12.3456,
                             123456.789,
                             1e-7,
                             -1e-7,
                             9.9995,
                             0.045,
                             99999.995,
                             1e15,
                             1.234e22,
                             -3.9e-12,
                             4095.0,
                             65535.0,
                             3.14159265358979,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min()};
    for (double v : values)
        for (int precision : {0, 1, 2, 3, 4, 6, 15})
            EXPECT_EQ(NumberText(v, precision), StreamText(v, precision))
                << v << " with " << precision << " decimals";
}

TEST(NumberText, KeepsThePrecisionWithinItsBounds) {
    // A negative precision acts as 0, so 2.26 loses its decimals.
    EXPECT_EQ(NumberText(2.26, -3), "2");
    // A precision above 15 acts as 15, so the expected text is the reference at 15 and not at 40.
    EXPECT_EQ(NumberText(1.0 / 3, 40), StreamText(1.0 / 3, 15));
}

TEST(NumberText, NotANumberAndInfinities) {
    // The precision of 2 adds nothing to these words, and only the sign of an infinity shows.
    EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity(), 2), "-inf");
    EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
}

TEST(NumberText, APointWhateverTheProcessLocale) {
    // A locale with a decimal comma, where the machine has one.
    std::string found = "C";
    // Constructing a locale the machine lacks throws before global() is reached, so a failed name
    // changes nothing. If all three fail, found stays "C" and the check runs in the classic
    // locale.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        try {
            std::locale::global(std::locale(name));
            found = name;
            break;
        } catch (const std::runtime_error&) {
        }
    }
    // C library formatting reads this locale, so it is set explicitly to the same name as the C++
    // one.
    std::setlocale(LC_ALL, found.c_str());
    EXPECT_EQ(NumberText(1234.5, 2), "1234.50") << found;
    // Both locales belong to the whole process and would carry over into later tests if they were
    // not put back.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

}  // namespace
