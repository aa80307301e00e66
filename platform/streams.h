// Byte streams on files, with line-wise text input and output.
//
// Reading: a line runs up to a LF byte, a NUL byte or the end of the file; the
// LF or NUL is consumed, CR bytes are dropped wherever they stand, every other
// byte is one character. A line read at the end of the file is empty.
// Writing: each character is written as its low 8 bits, then CR LF.
#pragma once
#include "platform/types.h"

TByteStream OpenForReading(const String& path); // NullObject if missing or unreadable
TByteStream OpenForWriting(const String& path); // creates or truncates; NullObject on failure
int AtEndOfStream(TByteStream stream);          // 1 once the read position reached the size at open
String ReadTextLine(TByteStream stream);
int WriteTextLine(TByteStream stream, const String& text); // 1 when all bytes and CR LF were written
void CloseByteStream(TByteStream stream);

// Replaces `path` with `contents` safely: writes a temporary file in the same
// folder, flushes it to disk and renames it over `path` in one step. A
// symlinked `path` has its target replaced; the new file keeps only the old
// one's read and write bits (0644 for a first file). False, with the old file
// untouched and no temporary file left, when `path` is no regular file, this
// user may not write it, or any step of that fails. Where the folder takes no
// temporary file, a writable `path` is rewritten in place instead, one such
// save of a file at a time. That is not atomic: it gives false with the old
// bytes untouched when the new ones would not fit or another save keeps the
// file for seconds, but a failure once its write has begun (the cut, the
// flush) gives false and can leave the new contents. A successful save removes
// temporaries left by saves of this host whose process has died.
bool ReplaceFileAtomically(const String& path, const std::string& contents);

// What the name of a temporary beside `path` written by process `pid` of this
// host (and PID namespace) starts with; mkstemp's six letters end it.
std::string SaveTemporaryPrefix(const std::string& path, int pid);
