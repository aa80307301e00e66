// Polled keyboard: key messages from the backend are counted here, and the
// game asks for counts and held state by virtual-key code.
#include "platform/input.h"

#include "platform/backend.h"
#include "platform/runtime_internal.h"

#include <array>

//------------------------------------------------------------------------------
// Module state
//------------------------------------------------------------------------------
namespace {

struct InputState {
  bool counting = false; // off until the display opens
  std::array<bool, KeyCount> held{};
  std::array<int, KeyCount> presses{};
};

InputState& Input() {
  static InputState state;
  return state;
}

bool IsValidKey(int key) { return key >= 0 && key < KeyCount; }

void PumpMessages() { CurrentBackend().events->Pump(); }

} // namespace

void InputModuleInit() { Input() = InputState(); }

//------------------------------------------------------------------------------
// What the backends and the display call
//------------------------------------------------------------------------------
void InputKeyEvent(int key, bool down, bool repeat) {
  InputState& in = Input();
  if (!in.counting || !IsValidKey(key)) return;
  if (!down) {
    in.held[key] = false;
    return;
  }
  // Only the step from up to down is a press: auto-repeat, or a second "down"
  // without an "up" between, adds nothing.
  if (!repeat && !in.held[key]) ++in.presses[key];
  in.held[key] = true;
}

void InputClearAll() {
  InputState& in = Input();
  in.held.fill(false);
  in.presses.fill(0);
}

void InputSetCounting(bool on) { Input().counting = on; }

//------------------------------------------------------------------------------
// What the game calls
//------------------------------------------------------------------------------
int CountKeyPresses(int key) {
  PumpMessages();
  if (!IsValidKey(key)) return 0;
  InputState& in = Input();
  const int count = in.presses[key];
  in.presses[key] = 0;
  return count;
}

int IsKeyHeld(int key) {
  PumpMessages();
  return IsValidKey(key) && Input().held[key] ? 1 : 0;
}
