/*
 * Matches a tool's arguments against flags and options registered beforehand, and keeps everything
 * else as positional arguments in their order. Flag and Option must come before Parse, since Parse
 * looks every name up in known_ and stops at the first argument it cannot use. An option's text
 * goes to its Taker; the readers below return "" or a reason, which Parse prefixes with the
 * option's name and value. UsageError and Error are the two ways a message reaches standard error.
 */
#include "tools/command_line.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

CommandLine::CommandLine(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {}

// A flag entry has an empty Taker and an option entry a null flag pointer; Parse tells them apart
// by the flag pointer.
void CommandLine::Flag(const std::string& name, bool* on) { known_.push_back({name, on, nullptr}); }

void CommandLine::Option(const std::string& name, Taker take) {
  known_.push_back({name, nullptr, std::move(take)});
}

// A linear search in registration order, so when a name is registered twice the first entry wins.
const CommandLine::Known* CommandLine::Find(const std::string& name) const {
  for (const Known& k : known_)
    if (k.name == name) return &k;
  return nullptr;
}

// Stops at the first problem, with flags and takers from earlier arguments already applied;
// positional_ only grows, even across calls.
bool CommandLine::Parse(int argc, char** argv, int* exitCode) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "-" (standard input), negative numbers and anything after "--"
    // are not options.
    if (optionsEnded || a.size() < 2 || a[0] != '-' || std::isdigit(static_cast<unsigned char>(a[1]))) {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(usage_.c_str(), stdout);
      *exitCode = ExitDone;
      return false;
    }
    // Splits at the first '=': "--size=3=4" gives the name "--size" and the value "3=4". Without
    // '=', the whole argument is the name.
    const std::size_t equals = a.find('=');
    const std::string name = a.substr(0, equals);
    const Known* k = Find(name);
    if (!k) {
      *exitCode = UsageError("unknown option " + name);
      return false;
    }
    if (k->flag) {
      if (equals != std::string::npos) {
        *exitCode = UsageError(name + " takes no value");
        return false;
      }
      *k->flag = true;
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = a.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next argument is always taken as the value, even when it starts with '-': "--out
      // --help" sets the value "--help".
      value = argv[++i];
    } else {
      *exitCode = UsageError(name + " needs a value");
      return false;
    }
    // A rejection reads, for example, "--size 0: out of range: expected a whole number from 1 to
    // 9".
    const std::string wrong = k->take(value);
    if (!wrong.empty()) {
      *exitCode = UsageError(name + " " + value + ": " + wrong);
      return false;
    }
  }
  return true;
}

int CommandLine::UsageError(const std::string& why) const {
  // The usage text follows after a blank line.
  std::fprintf(stderr, "%s: %s\n\n%s", program_.c_str(), why.c_str(), usage_.c_str());
  return ExitUsage;
}

int CommandLine::Error(const std::string& why, int exitCode) const {
  std::fprintf(stderr, "%s: %s\n", program_.c_str(), why.c_str());
  return exitCode;
}

//------------------------------------------------------------------------------
// Readers
//------------------------------------------------------------------------------
std::string ReadInteger(const std::string& text, long long min, long long max, long long* value) {
  // For example "a whole number from 1 to 9".
  const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // strtoll would skip leading blanks and take "+5"; neither is a number here.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
    return "expected " + range;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  // Trailing characters, as in "12x", leave *end non-zero; a lone "-" converts nothing, so end
  // stays at the start.
  if (*end || end == text.c_str()) return "expected " + range;
  // On overflow strtoll sets ERANGE, so a value beyond long long is reported as out of range, like
  // one outside [min, max].
  if (errno == ERANGE || n < min || n > max) return "out of range: expected " + range;
  *value = n;
  return "";
}

std::string ReadInteger(const std::string& text, int min, int max, int* value) {
  long long n = 0;
  const std::string wrong = ReadInteger(text, static_cast<long long>(min), static_cast<long long>(max), &n);
  // The range came from int bounds, so any accepted value fits in an int.
  if (wrong.empty()) *value = static_cast<int>(n);
  return wrong;
}

std::string ReadNumber(const std::string& text, double min, double max, double* value) {
  char range[96];
  // %g prints the bounds briefly, for example 0.5 or 1e+06.
  std::snprintf(range, sizeof range, "a number from %g to %g", min, max);
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::string("expected ") + range;
  char* end = nullptr;
  const double n = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan"; isfinite turns both away.
  if (*end || end == text.c_str() || !std::isfinite(n)) return std::string("expected ") + range;
  if (n < min || n > max) return std::string("out of range: expected ") + range;
  *value = n;
  return "";
}

std::string ReadPath(const std::string& text, std::string* path) {
  if (text.empty()) return "an empty path";
  std::error_code ec;
  // Resolved against the current working directory; the path does not need to exist.
  const std::filesystem::path full = std::filesystem::absolute(text, ec);
  if (ec) return "cannot make it absolute: " + ec.message();
  *path = full.string();
  return "";
}

std::string MakeWritableFolder(const std::string& path) {
  std::error_code made, looked;
  // An existing folder is not an error; any failure is kept in `made` for the message.
  std::filesystem::create_directories(path, made);
  if (!std::filesystem::is_directory(path, looked)) {
    // The creation error explains best why no folder is there; if neither call set one, as for an
    // existing regular file, ENOTDIR is reported.
    const std::error_code& why = made ? made : looked;
    return PathError(path, why ? why.value() : ENOTDIR);
  }
  // Write permission alone is not enough: search (X) permission is also needed to create entries
  // inside the folder.
  if (access(path.c_str(), W_OK | X_OK) != 0) return PathError(path, errno);
  return "";
}

CommandLine::Taker TakeInteger(int min, int max, int* value) {
  // Only the pointer is captured, so the int it points to must outlive Parse.
  return [=](const std::string& text) { return ReadInteger(text, min, max, value); };
}

CommandLine::Taker TakePath(std::string* path) {
  return [=](const std::string& text) { return ReadPath(text, path); };
}

CommandLine::Taker TakeText(std::string* text) {
  return [=](const std::string& value) {
    *text = value;
    return std::string();
  };
}

// The text strerror gives for this errno value.
std::string SystemReason(int error) { return std::strerror(error); }

std::string PathError(const std::string& path, int error) { return path + ": " + SystemReason(error); }
