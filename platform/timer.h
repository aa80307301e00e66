// The millisecond clock and the periodic ticker the game waits on each frame.
//
// The ticker's period is 1000/hz cut to whole milliseconds (16 ms at 60 Hz).
// Its ticks are counted whenever the game's thread processes its window
// messages (WaitForTick, CountKeyPresses, IsKeyHeld).
#pragma once
#include "platform/types.h"

int MillisecondClock(); // milliseconds since start-up; a 32-bit value that wraps
TTicker CreateTicker(double hz, ObjectHandle unused = NullObject);
int WaitForTick(TTicker ticker); // waits until the tick count changes; returns the ticks passed

// ---- used by the backends, not by the game ----------------------------------
void TimerProcessTicks(); // brings every ticker's count up to the clock
