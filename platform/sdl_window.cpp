#include "platform/backend.h"
BackendWindow* SdlWindow() { return nullptr; }
