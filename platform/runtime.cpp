// Runtime services: the random generator, number and text conversions, the
// program's start-up folder and its end.
#include "platform/runtime.h"

#include "platform/backend.h"
#include "platform/runtime_internal.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

//------------------------------------------------------------------------------
// Module state
//------------------------------------------------------------------------------
namespace {

// The generator's first state on each run and after RuntimeModuleInit; any nonzero value below
// RandomModulus keeps the sequence from collapsing, while SetRandomState(0) would make every later
// draw 0.
constexpr std::uint32_t RandomStartState = 4660;
constexpr std::uint64_t RandomModulus = 2147483647; // 2^31 - 1
constexpr std::uint64_t RandomMultiplier = 48271;

// All mutable runtime data lives in this one object, reached only through Runtime(), so a reset
// touches a single place.
struct RuntimeState {
  std::uint32_t randomState = RandomStartState;
  // Exit handlers outlive ModuleInit: modules register them once per process.
  std::vector<void (*)()> exitHandlers;
};

RuntimeState& Runtime() {
  static RuntimeState state;
  return state;
}

std::uint32_t NextRandomStep() {
  RuntimeState& rt = Runtime();
  // The 32-bit state is widened by the 64-bit multiplier, so the product stays below 2^48 and
  // never overflows; the remainder is below 2^31 - 1 and fits back into 32 bits.
  rt.randomState = static_cast<std::uint32_t>(rt.randomState * RandomMultiplier % RandomModulus);
  return rt.randomState;
}

} // namespace

// Only the generator is reset here; exitHandlers is left as it is.
void RuntimeModuleInit() { Runtime().randomState = RandomStartState; }

//------------------------------------------------------------------------------
// Program folder
//------------------------------------------------------------------------------
std::string FolderOf(const std::string& path) {
  // For "/usr/bin/game" the slash at 8 gives "/usr/bin"; for "/game" it is at 0 and gives "/"; for
  // "game" there is none and gives ".".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

std::string ExecutablePath(const char* argv0) {
  std::vector<char> buffer(4096);
  // readlink writes no terminating zero, so the result is built from the returned length n; on
  // failure or an empty result argv0 is used instead, which may be a relative path.
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n > 0) return std::string(buffer.data(), static_cast<std::size_t>(n));
  return argv0 ? std::string(argv0) : std::string();
}

} // namespace

bool EnterProgramFolder(const char* argv0) {
  const std::string exe = ExecutablePath(argv0);
  if (exe.empty()) return false;
  return chdir(FolderOf(exe).c_str()) == 0;
}

//------------------------------------------------------------------------------
// Random numbers
//------------------------------------------------------------------------------
double RandomInRange(double n, double /*unused*/) {
  // Two steps per call, so every draw advances the state by exactly two.
  const std::uint32_t s1 = NextRandomStep();
  const std::uint32_t s2 = NextRandomStep();
  const double high = static_cast<double>(s1 & 0x1FFFFFFCu);
  const double low = static_cast<double>(s2 & 0x1FFFFFF8u) / 134217728.0; // 2^27
  // high is at most 2^29 - 4 and low is below 4, so the sum stays below 2^29 and the result lies
  // in [0, n) for positive n.
  return (high + low) / 536870912.0 * n;                                 // 2^29
}

std::uint32_t RandomState() { return Runtime().randomState; }

void SetRandomState(std::uint32_t state) { Runtime().randomState = state; }

//------------------------------------------------------------------------------
// Numbers
//------------------------------------------------------------------------------
int TruncateToInt(double x) {
  if (std::isnan(x) || std::isinf(x)) return 0;
  const double whole = std::trunc(x);
  // For 3.9 the result is 3, and for -3.9 it is -3.
  if (whole >= INT_MIN && whole <= INT_MAX) return static_cast<int>(whole);
  // Out of range: keep the low 32 bits, as two's complement arithmetic would.
  double wrapped = std::fmod(whole, 4294967296.0);
  // For -4294967297, fmod gives -1 and adding 2^32 gives 4294967295, which the casts turn into -1.
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<int>(static_cast<std::uint32_t>(wrapped));
}

double SinDegrees(double degrees) { return std::sin(degrees * (M_PI / 180.0)); }

double CosDegrees(double degrees) { return std::cos(degrees * (M_PI / 180.0)); }

//------------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------------
String IntToString(int n) { return std::to_string(n); }

namespace {

bool IsBlank(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }

// The value of `c` as a digit of `base`, or -1.
int DigitValue(unsigned char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  // This also rejects digits that are too large for the base: '5' in base 2, or 'A' in base 10.
  return v < base ? v : -1;
}

} // namespace

int StringToInt(const String& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < n && text[i] == '%') base = 2, ++i;
  else if (i < n && text[i] == '$') base = 16, ++i;
  // Unsigned arithmetic: long numbers wrap around in 32 bits, without overflow traps.
  std::uint32_t value = 0;
  for (; i < n; ++i) {
    const int digit = DigitValue(static_cast<unsigned char>(text[i]), base);
    // Parsing stops at the first character that is not a digit: "%102" reads as 2, and "" or "abc"
    // read as 0.
    if (digit < 0) break;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
  }
  // Negating in unsigned arithmetic keeps the wrap: "-$1F" gives 31 and then -31, and "4294967297"
  // wraps to 1.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

String Substring(const String& text, int position, int length) {
  // A start before the first character eats into the length.
  if (position < 1) {
    // Adding in long long avoids int overflow. Position 0 with length 3 gives 2 characters from
    // the start; position -5 with length 3 gives an empty result.
    const long long shortened = static_cast<long long>(length) + position - 1;
    length = shortened < 0 ? 0 : static_cast<int>(shortened);
    position = 1;
  }
  const std::size_t start = static_cast<std::size_t>(position) - 1;
  if (length <= 0 || start >= text.size()) return String();
  // substr clamps a length that runs past the end, so ("abc", 2, 10) gives "bc".
  return text.substr(start, static_cast<std::size_t>(length));
}

// Only the low byte is kept, so 0x141 gives the same character as 0x41.
String CharToString(int code) { return String(1, static_cast<char>(code & 0xFF)); }

String ConcatStrings(const String& a, const String& b) { return a + b; }

//------------------------------------------------------------------------------
// The program's end
//------------------------------------------------------------------------------
void AtProgramExit(void (*handler)()) {
  // Null and duplicate handlers are ignored, so each handler runs at most once, whichever module
  // registered it.
  if (!handler) return;
  std::vector<void (*)()>& handlers = Runtime().exitHandlers;
  for (void (*h)() : handlers)
    if (h == handler) return;
  handlers.push_back(handler);
}

namespace {

void RunExitHandlers() {
  // Copied first: a handler may register another one.
  const std::vector<void (*)()> handlers = Runtime().exitHandlers;
  // Handlers run in reverse order of registration, newest first.
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)();
}

[[noreturn]] void FinishProgram(int exitCode, const String& message) {
  RunExitHandlers();
  // Under the headless backend the process is not ended; the thrown ProgramEnded reaches the
  // caller after the handlers have already run.
  if (CurrentBackend().headless) throw ProgramEnded{exitCode, message};
  std::fflush(nullptr);
  std::exit(exitCode);
}

} // namespace

void EndProgram() { FinishProgram(0, String()); }

void EndProgramFailing(const String& line) {
  // The message reaches stderr before the exit handlers run, so it is shown even if a handler
  // closes the display.
  const std::string shown = TerminalText(line) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
  FinishProgram(1, line);
}

void RaiseFatalError(const String& message) {
  const std::string shown = TerminalText(message) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
  FinishProgram(-1, message);
}

//------------------------------------------------------------------------------
// Latin-1 text on a UTF-8 terminal
//------------------------------------------------------------------------------
namespace {

// True when `text` holds at least one multi-byte UTF-8 sequence and nothing
// that is not valid UTF-8: such text was written in UTF-8 already.
bool LooksLikeUtf8(const String& text) {
  bool multiByte = false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    if (c < 0x80) extra = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
    else if ((c & 0xF0) == 0xE0) extra = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    // A multi-byte sequence must fit within the text, so a lone trailing 0xC3 makes the whole text
    // count as Latin-1.
    if (i + static_cast<std::size_t>(extra) >= text.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    multiByte = multiByte || extra > 0;
    i += static_cast<std::size_t>(extra) + 1;
  }
  // Pure ASCII gives false; TerminalText then copies it byte for byte, so the output is the same
  // either way.
  return multiByte;
}

} // namespace

std::string TerminalText(const String& text) {
  if (LooksLikeUtf8(text)) return text;
  std::string out;
  out.reserve(text.size() * 2);
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Each Latin-1 byte becomes two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9. That is why the buffer
      // reserves twice the input size.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
