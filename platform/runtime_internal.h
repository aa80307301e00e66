// Reset hooks and helpers shared by the runtime's own modules (streams, input,
// timer); ModuleInit calls the resets. Not for game code.
#pragma once
#include "platform/types.h"

#include <string>

void RuntimeModuleInit(); // the random generator back to its start
void StreamsModuleInit(); // closes every open stream
void InputModuleInit();   // no keys held or counted, counting off
void TimerModuleInit();   // drops every ticker

// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// Text for the terminal: the game's Latin-1 text as UTF-8 (text that already
// is UTF-8 is passed through).
std::string TerminalText(const String& text);
