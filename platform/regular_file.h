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

// A descriptor open for reading, in blocking mode, or -1. `info` is the
// opened file's status.
int OpenRegularFile(const std::string& path, struct stat& info);

// Reads the whole of a file from OpenRegularFile and closes it. Gives false,
// having read nothing, when the file is larger than `maxBytes`, and false when
// it grows past that while being read or a read fails.
bool ReadAndClose(int fd, const struct stat& info, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes);

// Both in one: false for anything but a regular file of at most `maxBytes`.
bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes,
                     struct stat* info = nullptr);
