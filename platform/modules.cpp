// The one place that knows every platform module, to start them all
// (declared with the runtime services, where the game finds it).
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/images.h"
#include "platform/runtime.h"
#include "platform/runtime_internal.h"

#include <malloc.h>

#include <csignal>

void ModuleInit() {
  // A file-size limit then makes a write fail (EFBIG), which the save reports
  // as its error, instead of killing the program halfway through the save.
  std::signal(SIGXFSZ, SIG_IGN);
  // Pictures are a few MB each and every world load replaces them: from
  // their own mappings they go back to the system when released, where the
  // heap would keep growing around what the next world loads.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  RuntimeModuleInit();
  StreamsModuleInit();
  InputModuleInit();
  TimerModuleInit();
  ImagesModuleInit();
  DisplayModuleInit();
  AudioModuleInit();
}
