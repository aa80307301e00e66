// What the SDL window decides before it has a window, apart for tests.
#pragma once

// Whether SDL's video driver `driver` leaves the player with no screen: a
// driver that shows nothing (dummy, offscreen) that was not asked for by
// name in `requested` (SDL_VIDEODRIVER's value: one name or a
// comma-separated list; nullptr when unset). SDL falls back to its offscreen
// driver where it finds no screen at all; tests and benchmarks ask for these
// drivers by name, and get them.
bool LeavesNoScreen(const char* driver, const char* requested);
