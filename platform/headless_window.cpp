#include "platform/backend.h"
BackendWindow* HeadlessWindow() { return nullptr; }
