// Random numbers, number and text conversions, and the program's end.
#include "platform/headless.h"
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

//------------------------------------------------------------------------------
// Random numbers
//------------------------------------------------------------------------------

// The generator's step by Schrage's method (no 64-bit product), so the check
// does not share arithmetic with the code under test.
std::int32_t SchrageStep(std::int32_t s) {
  // m is 2^31 - 1; q = m / a = 44488 and r = m % a = 3399.
  const std::int32_t m = 2147483647, a = 48271, q = m / a, r = m % a;
  // a * (s % q) is at most a * (q - 1), which is below m, and r * (s / q) stays below m because r
  // < q. Neither product overflows int32, and the difference lies between -m and m.
  const std::int32_t next = a * (s % q) - r * (s / q);
  // A difference that is not positive is brought back into 1 to m - 1 by adding m.
  return next > 0 ? next : next + m;
}

// Each draw takes two steps. s1 without its 2 low bits is a multiple of 4 below 2^29; s2's masked
// bits, scaled by 2^-27, add less than 4. The sum stays below 2^29, so times 2^-29 it lies in [0,
// 1), and times 7 in [0, 7).
TEST(RandomInRange, FirstDrawsFromTheStartStateMatchAnIndependentGenerator) {
  ModuleInit();
  // The start state ModuleInit is expected to set; each draw below moves it on by two steps.
  std::int32_t s = 4660;
  for (int draw = 0; draw < 1000; ++draw) {
    const std::int32_t s1 = SchrageStep(s);
    const std::int32_t s2 = SchrageStep(s1);
    s = s2;
    const double expected = (std::ldexp(s1 & 0x1FFFFFFC, 0) + std::ldexp(s2 & 0x1FFFFFF8, -27)) *
                            std::ldexp(1.0, -29) * 7.0;
    ASSERT_DOUBLE_EQ(RandomInRange(7.0, 0), expected) << "draw " << draw;
  }
}

TEST(RandomInRange, FirstValuesAreTheKnownOnes) {
  ModuleInit();
  EXPECT_DOUBLE_EQ(RandomInRange(100), 41.89887270692887);
  // After one draw the state is the second of its two steps.
  EXPECT_EQ(RandomState(), 539475828u); // two steps per draw
  EXPECT_DOUBLE_EQ(RandomInRange(1), 0.21256311710331344);
  EXPECT_DOUBLE_EQ(RandomInRange(100), 69.42847133975239);
  EXPECT_DOUBLE_EQ(RandomInRange(100), 14.936248120930639);
}

// ModuleInit resets the state even after SetRandomState, so the first draw repeats.
TEST(RandomInRange, ModuleInitRestartsTheSequence) {
  ModuleInit();
  const double first = RandomInRange(1);
  RandomInRange(1);
  SetRandomState(12345);
  RandomInRange(1);
  ModuleInit();
  EXPECT_EQ(RandomInRange(1), first);
}

// The upper end is never reached: every draw lies in [0, n).
TEST(RandomInRange, StaysWithinZeroToN) {
  ModuleInit();
  for (int i = 0; i < 100000; ++i) {
    const double r = RandomInRange(10);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 10.0);
  }
}

//------------------------------------------------------------------------------
// Numbers
//------------------------------------------------------------------------------
TEST(TruncateToInt, TruncatesTowardZero) {
  // Values out of int range wrap modulo 2^32: 4294967296 + 5 gives 5. NaN and infinity give 0.
  const struct {
    double in;
    int out;
  } cases[] = {{0.0, 0},       {2.99, 2},          {-2.99, -2},          {-0.5, 0},
               {2147483647.9, INT_MAX}, {-2147483648.9, INT_MIN}, {4294967296.0 + 5, 5},
               {-4294967296.0 - 5, -5}, {NAN, 0},            {INFINITY, 0}};
  for (const auto& c : cases) EXPECT_EQ(TruncateToInt(c.in), c.out) << c.in;
}

TEST(Trigonometry, TakesDegrees) {
  EXPECT_NEAR(SinDegrees(30), 0.5, 1e-12);
  EXPECT_NEAR(SinDegrees(-90), -1.0, 1e-12);
  EXPECT_NEAR(CosDegrees(60), 0.5, 1e-12);
  EXPECT_NEAR(CosDegrees(180), -1.0, 1e-12);
  // 390 degrees is 360 + 30, so it has the same sine as 30.
  EXPECT_NEAR(SinDegrees(390), 0.5, 1e-12);
}

//------------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------------
TEST(IntToString, DecimalWithMinusSign) {
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(1200), "1200");
  EXPECT_EQ(IntToString(-40), "-40");
  // INT_MIN keeps all its digits, with no overflow when it is negated.
  EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
}

// Whitespace is skipped first, including tab, CR, LF, VT and FF. Then come an optional sign, then
// $ for hex or % for binary. Reading stops at the first digit that does not belong: "%102" reads
// "10", which is 2, and "1 2" reads 1. No digits at all gives 0. A value that overflows wraps
// modulo 2^32: "2147483648" gives INT_MIN.
TEST(StringToInt, ReadsScoreLines) {
  const struct {
    const char* in;
    int out;
  } cases[] = {
      {"1200", 1200},      {"  -40", -40},      {"+7", 7},          {"$1F", 31},
      {"$1f", 31},         {"%101", 5},         {"12abc", 12},      {"- 5", 0},
      {"abc", 0},          {"", 0},             {"   ", 0},         {"-", 0},
      {"+", 0},            {"\t\r\n\v\f 9", 9}, {"%102", 2},        {"$", 0},
      {"-$10", -16},       {"%", 0},            {"0012", 12},       {"2147483647", INT_MAX},
      {"2147483648", INT_MIN},                  {"4294967297", 1},  {"-2147483648", INT_MIN},
      {"$FFFFFFFF", -1},   {"$1FFFFFFFF", -1},  {"1 2", 1},         {"--5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToInt(c.in), c.out) << '"' << c.in << '"';
}

// Positions start at 1. A start below 1 moves to 1 and takes 1 - position off the length: (0, 7)
// keeps 6 characters and (-1, 4) keeps 2. A start past the end, or a length of 0 or less, gives an
// empty string.
TEST(Substring, IsOneBasedAndAStartBelowOneShortensTheLength) {
  const struct {
    const char* text;
    int position, length;
    const char* out;
  } cases[] = {
      {"ABCDEFG", 0, 7, "ABCDEF"}, // how name entry drops the last character
      {"A", 0, 1, ""},
      {"ABCDEFG", 1, 3, "ABC"},
      {"ABCDEFG", 3, 2, "CD"},
      {"ABCDEFG", -1, 4, "AB"},
      {"ABCDEFG", 6, 10, "FG"},
      {"ABCDEFG", 8, 1, ""},
      {"ABCDEFG", 2, 0, ""},
      {"ABCDEFG", 2, -3, ""},
      {"", 0, 0, ""},
      {"ABC", INT_MIN, INT_MAX, ""},
      {"ABC", 1, INT_MAX, "ABC"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Substring(c.text, c.position, c.length), c.out)
        << c.text << " " << c.position << " " << c.length;
}

TEST(CharToString, OneLatin1Byte) {
  EXPECT_EQ(CharToString(65), "A");
  EXPECT_EQ(CharToString(32), " ");
  // Byte 0xE4 stays a single byte; it is not turned into a multibyte sequence.
  EXPECT_EQ(CharToString(0xE4), std::string(1, '\xE4'));
  EXPECT_EQ(ConcatStrings("AB", CharToString(48)), "AB0");
}

//------------------------------------------------------------------------------
// The program's folder
//------------------------------------------------------------------------------
TEST(EnterProgramFolder, MakesTheExecutablesFolderTheWorkingDirectory) {
  // readlink does not add a terminator; the zeroed buffer, with one byte held back, supplies one.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string expected = exe;
  expected.erase(expected.rfind('/'));
  // Starting from / means the check cannot pass just because the working directory is already the
  // executable's folder.
  ASSERT_EQ(chdir("/"), 0);
  // The argument is ignored; the folder comes from the executable's own path.
  ASSERT_TRUE(EnterProgramFolder("ignored"));
  char cwd[4096] = {};
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), expected);
}

//------------------------------------------------------------------------------
// The program's end
//------------------------------------------------------------------------------
std::vector<int> exitLog;
void FirstHandler() { exitLog.push_back(1); }
void SecondHandler() { exitLog.push_back(2); }

// Handlers run newest first. Registering one that is already registered adds nothing, so the log
// is 2 then 1 and holds no second 1. The headless backend throws instead of ending the process.
TEST(ProgramEnd, HeadlessEndProgramThrowsExitCodeZeroAfterTheHandlersNewestFirst) {
  UseHeadlessBackend();
  AtProgramExit(FirstHandler);
  AtProgramExit(SecondHandler);
  AtProgramExit(FirstHandler); // registered once only
  // The log is cleared only after registering, so whatever it holds afterwards comes from
  // EndProgram alone.
  exitLog.clear();
  try {
    EndProgram();
    FAIL() << "EndProgram returned";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.message, "");
  }
  EXPECT_EQ(exitLog, (std::vector<int>{2, 1}));
}

TEST(ProgramEnd, HeadlessFatalErrorThrowsTheMessageWithExitCodeMinusOne) {
  UseHeadlessBackend();
  // The \xE4 byte is Latin-1; the headless backend hands the message back with its bytes
  // unchanged.
  const String message = "L\xE4skiks meni! :^(";
  try {
    RaiseFatalError(message);
    FAIL() << "RaiseFatalError returned";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, -1);
    EXPECT_EQ(end.message, message);
  }
}

// The real backend ends the process: exit code -1 shows as status 255. The Latin-1 byte \xE4 is
// written out as the UTF-8 pair \xC3\xA4, and the matcher escapes ^ and ( because it is a regular
// expression.
TEST(ProgramEndDeathTest, RealFatalErrorWritesTheMessageAsUtf8AndExits255) {
  UseSdlBackend();
  EXPECT_EXIT(RaiseFatalError("L\xE4skiks meni! :^("), testing::ExitedWithCode(255),
              "L\xC3\xA4skiks meni! :\\^\\(");
  // Text already in UTF-8 is written as it is.
  EXPECT_EXIT(RaiseFatalError("No nyt t\xC3\xA4\xC3\xA4 homma"), testing::ExitedWithCode(255),
              "No nyt t\xC3\xA4\xC3\xA4 homma");
}

TEST(ProgramEndDeathTest, RealEndProgramExitsZero) {
  UseSdlBackend();
  // The empty pattern matches any output on standard error, so only the exit code 0 is checked.
  EXPECT_EXIT(EndProgram(), testing::ExitedWithCode(0), "");
}

} // namespace
