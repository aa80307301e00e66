// Control of the headless backend, for tests and the replay runner.
//
// UseHeadlessBackend installs it: a virtual millisecond clock that only moves
// when the program sleeps or waits (a wait for a tick or a paced flip moves it
// straight to the moment it waits for), key events scripted by shown-frame
// number, an off-screen framebuffer and no sound device. EndProgram and
// RaiseFatalError throw ProgramEnded (runtime.h) instead of exiting.
#pragma once
#include "platform/types.h"
#include <functional>
#include <vector>

struct ScriptedKey {
  int frame; // delivered at the first message pump after this many frames were shown
  int key;   // virtual-key code
  bool down;
};

void UseHeadlessBackend();
void UseSdlBackend();

void HeadlessSetKeyScript(const std::vector<ScriptedKey>& script);
void HeadlessPressKey(int key, bool down); // delivered at the next message pump
int HeadlessFramesShown();
// Called after every shown frame, with the number of frames shown so far.
// It may call HeadlessPressKey, read the frame, or throw to stop the run.
void HeadlessOnFrameShown(std::function<void(int frame)> observer);
// The last shown frame, 1024 x 768 pixels 0xAARRGGBB (empty before the first flip).
const std::vector<std::uint32_t>& HeadlessShownFrame();

// Drawing off: every drawing call is dropped (the null renderer), which makes
// long replays of game logic fast. Shown frames are then blank. On by default.
void HeadlessSetDrawing(bool on);
bool HeadlessDrawing();

// The virtual clock (milliseconds since start-up; UseHeadlessBackend sets 0).
std::uint32_t HeadlessClockNow();
void HeadlessSetClock(std::uint32_t ms);

// ---- for HeadlessWindow ------------------------------------------------------
// HeadlessWindow::PresentPixels hands every presented frame here, before the
// display calls FrameShown, so observers see the frame just shown.
void HeadlessStoreShownFrame(const std::uint32_t* pixels, int width, int height);
