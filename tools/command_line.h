// The developer tools' command lines: options and positional arguments,
// --help, and one way of saying what was wrong with them. Every tool (the
// asset generator and the test tools) reads its arguments through this, so
// they all answer --help, reject what they cannot use, and share exit codes.
#pragma once
#include <functional>
#include <string>
#include <vector>

// The exit codes of every tool.
enum ToolExit : int {
  ExitDone = 0,      // did what was asked
  ExitFailed = 1,    // ran, but did not get the result asked for (each tool says which)
  ExitUsage = 2,     // bad arguments or a path that cannot be used; nothing was done
  ExitGameFatal = 3, // the game ended in a fatal error
};

class CommandLine {
 public:
  // `usage` is the whole --help text, starting with "usage: ...".
  CommandLine(std::string program, std::string usage);

  // --name: sets *on.
  void Flag(const std::string& name, bool* on);
  // --name VALUE or --name=VALUE. `take` returns "" when it can use the
  // value, else what is wrong with it.
  using Taker = std::function<std::string(const std::string& value)>;
  void Option(const std::string& name, Taker take);

  // Reads the arguments; "--" ends the options. True when the tool should go
  // on; otherwise it has printed the usage (on standard output for --help,
  // on standard error with the reason for anything wrong) and *exitCode
  // says how to end.
  bool Parse(int argc, char** argv, int* exitCode);
  const std::vector<std::string>& Positional() const { return positional_; }

  // Prints "<program>: <why>" and the usage on standard error; ExitUsage.
  int UsageError(const std::string& why) const;
  // Prints "<program>: <why>" on standard error; returns `exitCode`.
  int Error(const std::string& why, int exitCode) const;

 private:
  struct Known {
    std::string name;
    bool* flag = nullptr;
    Taker take;
  };
  const Known* Find(const std::string& name) const;

  std::string program_, usage_;
  std::vector<Known> known_;
  std::vector<std::string> positional_;
};

// Readers for option values and positional arguments: each returns "" when
// the text is usable, else what is wrong with it.
// A whole decimal integer within [min, max].
std::string ReadInteger(const std::string& text, long long min, long long max, long long* value);
std::string ReadInteger(const std::string& text, int min, int max, int* value);
// A finite decimal number within [min, max].
std::string ReadNumber(const std::string& text, double min, double max, double* value);
// A path taken from the current working directory, made absolute, so that it
// still means the same after the tool changes its working directory.
std::string ReadPath(const std::string& text, std::string* path);

// Makes the folder `path` (and its parents) where missing; "" when it is a
// folder this process may write into, else "<path>: <the system's reason>".
std::string MakeWritableFolder(const std::string& path);

// Takers for CommandLine::Option over the readers above.
CommandLine::Taker TakeInteger(int min, int max, int* value);
CommandLine::Taker TakePath(std::string* path);
CommandLine::Taker TakeText(std::string* text);

// The system's reason for an errno value ("No such file or directory").
std::string SystemReason(int error);
// "<path>: <reason>", the shape of every file error.
std::string PathError(const std::string& path, int error);
