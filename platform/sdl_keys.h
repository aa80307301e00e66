// SDL key codes to Windows virtual-key codes (-1 for keys the game never asks).
#pragma once

int VirtualKeyFromSdl(int sdlKeycode);
