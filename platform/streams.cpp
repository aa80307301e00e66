// Byte streams on files: one byte per character, lines read up to LF or NUL
// with CR dropped, lines written with CR LF.
#include "platform/streams.h"

#include "platform/regular_file.h"
#include "platform/runtime_internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>

//------------------------------------------------------------------------------
// Module state
//------------------------------------------------------------------------------
namespace {

struct ByteStream {
  std::FILE* file = nullptr;
  bool writing = false;
  long long sizeAtOpen = 0; // AtEndOfStream compares against this, not the live size
  long long position = 0;
  bool hitEnd = false;      // a read found the real end (the file shrank, or a read error)
};

struct StreamsState {
  std::map<TByteStream, ByteStream> streams;
  TByteStream nextHandle = 1;
};

StreamsState& Streams() {
  static StreamsState state;
  return state;
}

ByteStream* Find(TByteStream handle) {
  auto it = Streams().streams.find(handle);
  return it == Streams().streams.end() ? nullptr : &it->second;
}

TByteStream Register(const ByteStream& stream) {
  StreamsState& s = Streams();
  const TByteStream handle = s.nextHandle++;
  s.streams[handle] = stream;
  return handle;
}

} // namespace

void StreamsModuleInit() {
  StreamsState& s = Streams();
  for (auto& entry : s.streams) std::fclose(entry.second.file);
  s.streams.clear();
  s.nextHandle = 1;
}

//------------------------------------------------------------------------------
// Opening and closing
//------------------------------------------------------------------------------
TByteStream OpenForReading(const String& path) {
  // Only a regular file: a FIFO named like the score file would otherwise hang
  // the start-up, and a folder or a device cannot be read as lines.
  struct stat info {};
  const int fd = OpenRegularFile(path, info);
  if (fd < 0) return NullObject;
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return NullObject;
  }
  ByteStream stream;
  stream.file = file;
  stream.sizeAtOpen = static_cast<long long>(info.st_size);
  return Register(stream);
}

TByteStream OpenForWriting(const String& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return NullObject;
  ByteStream stream;
  stream.file = file;
  stream.writing = true;
  return Register(stream);
}

void CloseByteStream(TByteStream handle) {
  ByteStream* stream = Find(handle);
  if (!stream) return;
  std::fclose(stream->file);
  Streams().streams.erase(handle);
}

//------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------
int AtEndOfStream(TByteStream handle) {
  const ByteStream* stream = Find(handle);
  if (!stream || stream->writing) return 1;
  // hitEnd keeps a reader's "while not at end" loop finite when the file
  // shrank after it was opened.
  return stream->position >= stream->sizeAtOpen || stream->hitEnd ? 1 : 0;
}

String ReadTextLine(TByteStream handle) {
  ByteStream* stream = Find(handle);
  String line;
  if (!stream || stream->writing) return line;
  // Lines have no length limit. A name of many megabytes is read without the
  // stream's lock on every byte, and once a line is long it is given room for
  // the rest of the file at once: growing it by doubling copied it over and
  // over into fresh memory, which cost more than the reading itself.
  constexpr std::size_t LongLine = std::size_t(1) << 20;
  char chunk[4096];
  std::size_t used = 0;
  for (;;) {
    const int c = getc_unlocked(stream->file);
    if (c == EOF) {
      stream->hitEnd = true;
      break;
    }
    ++stream->position;
    if (c == '\n' || c == '\0') break;
    if (c == '\r') continue;
    chunk[used++] = static_cast<char>(c);
    if (used == sizeof chunk) {
      if (line.size() >= LongLine && line.capacity() < line.size() + used) {
        const long long rest = stream->sizeAtOpen - stream->position;
        line.reserve(line.size() + used + static_cast<std::size_t>(rest > 0 ? rest : 0));
      }
      line.append(chunk, used);
      used = 0;
    }
  }
  line.append(chunk, used);
  // The room for the rest of the file was more than this line needed.
  if (line.capacity() > 2 * line.size() + LongLine) line.shrink_to_fit();
  return line;
}

//------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------
int WriteTextLine(TByteStream handle, const String& text) {
  ByteStream* stream = Find(handle);
  if (!stream || !stream->writing) return 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stream->file);
  if (written != text.size()) return 0;
  return std::fwrite("\r\n", 1, 2, stream->file) == 2 ? 1 : 0;
}
