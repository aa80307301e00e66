// Opening the files the game reads (pictures, sounds, "scores.txt") so that no
// file can hang it or make it read without bound.
//
// Only a regular file is opened, after following symlinks: a FIFO, a device,
// a socket or a folder counts as a file that cannot be opened. The open itself
// never blocks (a FIFO with no writer would wait forever in a plain open), and
// the file is checked on the descriptor it was opened as, so nothing can be
// swapped in between the check and the read.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

// Why a file could not be loaded. The opening and reading below fill in the
// first four; a loader that cannot decode what it read says Damaged.
struct FileProblem {
  enum Kind { None, Missing, NotRegular, TooLarge, Unreadable, Damaged };
  Kind kind = None;
  int error = 0; // the system's error number, for Unreadable
};

// A descriptor open for reading, in blocking mode, or -1. `info` is the
// opened file's status; `problem`, when given, says why there is none.
int OpenRegularFile(const std::string& path, struct stat& info, FileProblem* problem = nullptr);

// Reads the whole of a file from OpenRegularFile and closes it. Gives false,
// having read nothing, when the file is larger than `maxBytes`, and false when
// it grows past that while being read or a read fails. `problem` is left as
// the open set it when `fd` is -1.
bool ReadAndClose(int fd, const struct stat& info, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes,
                  FileProblem* problem = nullptr);

// Both in one: false for anything but a regular file of at most `maxBytes`.
bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes,
                     struct stat* info = nullptr, FileProblem* problem = nullptr);

// A game file that cannot be loaded still lets the game go on (black where
// the picture would be, silence for the sound), so the player is told on
// standard error instead: "cannot load <path>: <reason>". Each path is told
// once per run, however many times it is loaded again.
void ReportUnloadableFile(const std::string& path, const FileProblem& problem);
// The reason as that line words it.
std::string DescribeFileProblem(const FileProblem& problem);
