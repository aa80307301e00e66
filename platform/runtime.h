// Runtime services: numbers, text, random numbers and the program's end.
//
// The random generator is the minimal-standard multiplicative one
// (s = 48271 * s mod (2^31 - 1)), starting from 4660 in every run, so a run
// draws the same sequence every time; ModuleInit puts it back to its start.
#pragma once
#include "platform/types.h"

// Initialises every platform module once, in dependency order, and puts all
// module state (random generator, keys, clocks, object tables) back to its
// program-start value. GameMain calls it first. It lives in modules.cpp,
// above every service, so that no service reaches up to reset another.
void ModuleInit();

// Makes the folder of the running program the working directory.
// Returns false when the folder cannot be found or entered.
bool EnterProgramFolder(const char* argv0);

// rnd(N): a uniform double in [0, N). `unused` is always 0 in the game.
double RandomInRange(double n, double unused = 0);
// State of the generator, for tests that want to check the draw count.
std::uint32_t RandomState();
void SetRandomState(std::uint32_t state);

int TruncateToInt(double x); // toward zero, wrapping into 32 bits like a C cast of an in-range value
double SinDegrees(double degrees);
double CosDegrees(double degrees);

String IntToString(int n);
int StringToInt(const String& text);                 // white space, sign, %binary, $hex, decimal; wraps
String Substring(const String& text, int position, int length); // 1-based; start below 1 shortens
String CharToString(int code);
String ConcatStrings(const String& a, const String& b);

// Ends the program with exit code 0 after the exit handlers (CloseDisplay
// among them). Under the headless backend it throws ProgramEnded instead.
[[noreturn]] void EndProgram();
// Writes the message to standard error and ends the program with exit code -1
// (255 as the shell sees it). Under the headless backend it throws ProgramEnded.
[[noreturn]] void RaiseFatalError(const String& message);
// Writes the line to standard error and ends the program with exit code 1,
// after the exit handlers: the program cannot run here at all (no display to
// show it on). Under the headless backend it throws ProgramEnded.
[[noreturn]] void EndProgramFailing(const String& line);
// Registers a handler run by EndProgram and RaiseFatalError before exiting
// (newest first).
void AtProgramExit(void (*handler)());

// What the headless backend throws in place of ending the process.
struct ProgramEnded {
  int exitCode;    // 0, 1 or -1
  String message;  // empty for EndProgram
};
