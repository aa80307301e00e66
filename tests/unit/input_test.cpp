// Key press counting: presses kept across screens until asked, repeats and
// held keys counting once, clearing, and the SDL key mapping.
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/sdl_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Each test starts from ModuleInit on the headless backend with counting on. Keys arrive through
// the headless backend's key calls.
class InputTest : public testing::Test {
protected:
  void SetUp() override {
    UseHeadlessBackend();
    ModuleInit();
    InputSetCounting(true); // what OpenDisplay does
  }
  // A down followed by an up: one complete press.
  static void Press(int key) {
    HeadlessPressKey(key, true);
    HeadlessPressKey(key, false);
  }
};

// Counts are kept per key. Asking for a key returns its count and zeroes it, so Enter gives 2 and
// then 0, while A still has its 1.
TEST_F(InputTest, APressStaysCountedUntilItsKeyIsAsked) {
  Press(KeyEnter);
  Press(KeyEnter);
  Press(KeyA);
  // Other keys asked (other screens) leave Enter's count alone.
  EXPECT_EQ(CountKeyPresses(KeyEscape), 0);
  EXPECT_EQ(CountKeyPresses(KeyS), 0);
  EXPECT_EQ(IsKeyHeld(KeySpace), 0);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 2);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 0);
  EXPECT_EQ(CountKeyPresses(KeyA), 1);
}

// The third argument marks auto-repeat. Repeats and a second down while the key is held add
// nothing, so the count is 1. The up clears the held state.
TEST_F(InputTest, AHeldKeyCountsOnceAndItsRepeatsNotAtAll) {
  InputKeyEvent(KeySpace, true, false);
  InputKeyEvent(KeySpace, true, true);
  InputKeyEvent(KeySpace, true, true);
  InputKeyEvent(KeySpace, true, false); // a second down without an up
  EXPECT_EQ(IsKeyHeld(KeySpace), 1);
  EXPECT_EQ(CountKeyPresses(KeySpace), 1);
  InputKeyEvent(KeySpace, false, false);
  EXPECT_EQ(IsKeyHeld(KeySpace), 0);
  EXPECT_EQ(CountKeyPresses(KeySpace), 0);
}

TEST_F(InputTest, ClearAllDropsCountsAndHeldState) {
  Press(KeyEnter);
  HeadlessPressKey(KeyLeft, true);
  EXPECT_EQ(IsKeyHeld(KeyLeft), 1); // pumps both
  InputClearAll();
  EXPECT_EQ(CountKeyPresses(KeyEnter), 0);
  EXPECT_EQ(IsKeyHeld(KeyLeft), 0);
}

// Events that arrive while counting is off are dropped, not saved for later. Only the press made
// after counting resumes counts.
TEST_F(InputTest, NothingCountsWhileCountingIsOff) {
  InputSetCounting(false); // CloseDisplay
  Press(KeyEnter);
  HeadlessPressKey(KeyUp, true);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 0);
  EXPECT_EQ(IsKeyHeld(KeyUp), 0);
  InputSetCounting(true);
  Press(KeyEnter);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 1);
}

// Codes below 0 or at KeyCount and above are ignored, both when they arrive and when they are
// asked for.
TEST_F(InputTest, KeysOutsideTheTableAreIgnored) {
  InputKeyEvent(-1, true, false);
  InputKeyEvent(KeyCount, true, false);
  EXPECT_EQ(CountKeyPresses(-1), 0);
  EXPECT_EQ(CountKeyPresses(KeyCount), 0);
  EXPECT_EQ(IsKeyHeld(100000), 0);
}

TEST_F(InputTest, ModuleInitForgetsEverything) {
  Press(KeyEnter);
  IsKeyHeld(KeyEnter); // delivered
  ModuleInit();
  // Counting is switched on again before asking, so a zero can only come from the forgotten press.
  InputSetCounting(true);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 0);
}

// Each entry is {shown frame, key, down}. Frame-0 entries arrive at once, so S counts 1. Enter
// goes down after the second FrameShown and up after the third: not held, held, released, then one
// press.
TEST_F(InputTest, ScriptedKeysArriveByShownFrame) {
  HeadlessSetKeyScript({{2, KeyEnter, true}, {0, KeyS, true}, {0, KeyS, false}, {3, KeyEnter, false}});
  EXPECT_EQ(CountKeyPresses(KeyS), 1);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 0);
  CurrentBackend().events->FrameShown();
  EXPECT_EQ(IsKeyHeld(KeyEnter), 0);
  CurrentBackend().events->FrameShown();
  EXPECT_EQ(IsKeyHeld(KeyEnter), 1);
  CurrentBackend().events->FrameShown();
  EXPECT_EQ(IsKeyHeld(KeyEnter), 0);
  EXPECT_EQ(CountKeyPresses(KeyEnter), 1);
  EXPECT_EQ(HeadlessFramesShown(), 3);
}

//------------------------------------------------------------------------------
// SDL messages
//------------------------------------------------------------------------------
class SdlInputTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    // Only SDL's event queue is started. Flushing it keeps events from earlier tests out of this
    // one.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
  // Only the type, state, repeat flag and key symbol are set; the rest of the event stays zeroed.
  static void PushKey(SDL_Keycode sym, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
  }
  static void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  }
};

TEST_F(SdlInputTest, MapsKeysToVirtualKeyCodes) {
  const struct {
    SDL_Keycode sym;
    int vk;
  } cases[] = {{SDLK_RETURN, 13},   {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32},
               {SDLK_LEFT, 37},     {SDLK_UP, 38},       {SDLK_RIGHT, 39},  {SDLK_DOWN, 40},
               {SDLK_BACKSPACE, 8}, {SDLK_0, 48},        {SDLK_9, 57},      {SDLK_a, 65},
               {SDLK_s, 83},        {SDLK_z, 90},        {SDLK_F1, -1}};
  // Both Enter keys give 13, the arrows 37 to 40, and digits and letters their upper-case
  // character codes. F1, which has no mapping, gives -1.
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.sym), c.vk) << SDL_GetKeyName(c.sym);
}

// Auto-repeat downs do not count. Keypad Enter maps to the same key, so after the release it
// counts as one new press.
TEST_F(SdlInputTest, RepeatEventsAreNotPresses) {
  PushKey(SDLK_RETURN, true);
  PushKey(SDLK_RETURN, true, true);
  PushKey(SDLK_RETURN, true, true);
  SdlEvents()->Pump();
  EXPECT_EQ(CountKeyPresses(KeyEnter), 1);
  PushKey(SDLK_RETURN, false);
  PushKey(SDLK_KP_ENTER, true);
  SdlEvents()->Pump();
  EXPECT_EQ(CountKeyPresses(KeyEnter), 1);
}

TEST_F(SdlInputTest, FocusLostOrGainedClearsAllCounts) {
  // The window event is pushed after the keys in the same pump. Either kind of focus change drops
  // both the pending press of A and the held Left.
  for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    PushKey(SDLK_a, true);
    PushKey(SDLK_a, false);
    PushKey(SDLK_LEFT, true);
    PushWindowEvent(what);
    SdlEvents()->Pump();
    EXPECT_EQ(CountKeyPresses(KeyA), 0);
    EXPECT_EQ(IsKeyHeld(KeyLeft), 0);
  }
}

// Pump reports a close request by throwing ProgramEnded. Returning normally fails the test.
TEST_F(SdlInputTest, CloseRequestEndsTheProgramWithExitCodeZero) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  try {
    SdlEvents()->Pump();
    FAIL() << "the close request was ignored";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
}

} // namespace
