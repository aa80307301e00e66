// Polled keyboard input, keyed by Windows virtual-key codes (see types.h).
//
// Both calls first process pending window messages (which also counts ticker
// ticks). A press is counted when its key goes from up to down; auto-repeat
// adds nothing. Counts persist across screens until the key is next asked for;
// only OpenDisplay, CloseDisplay and a change of the active window clear them.
#pragma once
#include "platform/types.h"

int CountKeyPresses(int key); // presses since the previous call for this key; resets the count
int IsKeyHeld(int key);       // 1 while the key is down

// ---- used by the backends and the display, not by the game -----------------
void InputKeyEvent(int key, bool down, bool repeat); // one key message
void InputClearAll();                                // drop held state and counts
void InputSetCounting(bool on);                      // OpenDisplay: on, CloseDisplay: off
