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
// folder, flushes it to disk and renames it over `path` in one step. On any
// failure the old file is left untouched, the temporary file is removed and
// false is returned.
bool ReplaceFileAtomically(const String& path, const std::string& contents);
