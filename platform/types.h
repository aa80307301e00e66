// Shared handle types and constants of the platform API.
//
// Every platform object the game creates (picture, sound, channel, stream,
// ticker, renderer) is referred to by an ObjectHandle: a positive integer, or
// NullObject (0) for "no object". Failed loads and opens return NullObject,
// and every call accepts NullObject and then does nothing (or reports 0).
#pragma once
#include <cstdint>
#include <string>

using ObjectHandle = std::int32_t;
constexpr ObjectHandle NullObject = 0;

using TImage = ObjectHandle;
using TAudioClip = ObjectHandle;
using TAudioChannel = ObjectHandle;
using TByteStream = ObjectHandle;
using TTicker = ObjectHandle;
using TRenderer = ObjectHandle;

// Text is one byte per character (Latin-1) everywhere.
using String = std::string;

// Picture load flags.
constexpr int ImageFlagMasked = 1;    // mask colour (black) becomes transparent
constexpr int ImageFlagFiltered = 2;  // bilinear filtering when scaled or turned
constexpr int ImageFlagMipmapped = 4; // accepted, no effect
constexpr int ImageFlagDynamic = 8;   // pixels may be changed later; drawn unfiltered
constexpr int ImageFlagsAuto = -1;    // the display's automatic flags (Masked + Filtered)

// Blend modes of SetDrawBlend.
constexpr int BlendSolid = 0;       // replaces the destination, alpha ignored
constexpr int BlendAlphaTest = 1;   // pixels with alpha < 0.5 skipped, others replace
constexpr int BlendTranslucent = 3; // src * a + dst * (1 - a)
constexpr int BlendAdditive = 4;    // src * a + dst
constexpr int BlendMultiply = 5;    // accepted; drawn as BlendTranslucent

// Windows virtual-key codes, as the game asks for them.
constexpr int KeyBackspace = 8;
constexpr int KeyEnter = 13;
constexpr int KeyEscape = 27;
constexpr int KeySpace = 32;
constexpr int KeyLeft = 37;
constexpr int KeyUp = 38;
constexpr int KeyRight = 39;
constexpr int KeyDown = 40;
constexpr int Key0 = 48; // '0'..'9' are 48..57
constexpr int KeyA = 65; // 'A'..'Z' are 65..90
constexpr int KeyS = 83;
constexpr int KeyCount = 256;
