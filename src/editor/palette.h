#pragma once

#include "canvas/canvas.h"

// The console's shared colours (ARGB).
namespace palette {
inline constexpr Argb accentCyan = 0xFF6EC4E8;
inline constexpr Argb lightCyan = 0xFFA2E0F8;
inline constexpr Argb accentAmber = 0xFFE2BC7A;
inline constexpr Argb lightAmber = 0xFFF6DAA2;
inline constexpr Argb labelGrey = 0xFF8C9CB4;
inline constexpr Argb brightText = 0xFFE4ECF8;
// The dim texts (hints, scale marks) at 4.5:1 or more on every face they sit on.
inline constexpr Argb dimText = 0xFF6D7E99;
inline constexpr Argb panelTitle = 0xFFCEDAEA;
inline constexpr Argb idleFace = 0xFF0E131D;
inline constexpr Argb idleFaceHovered = 0xFF151D2B;
inline constexpr Argb idleBorder = 0xAF2A384E;
inline constexpr Argb idleBorderHovered = 0xAF567698;
// The lit faces and borders repeat the accents' red, green and blue at lower alpha (0x2A is about
// 16 %, 0xDC about 86 %), so a changed accent has to be changed here too.
inline constexpr Argb litFaceCyan = 0x2A6EC4E8;
inline constexpr Argb litFaceAmber = 0x2AE2BC7A;
inline constexpr Argb litBorderCyan = 0xDC6EC4E8;
inline constexpr Argb litBorderAmber = 0xDCE2BC7A;
inline constexpr Argb warningRed = 0xFFF2665E;

constexpr Argb accent(bool amber) { return amber ? accentAmber : accentCyan; }
constexpr Argb light(bool amber) { return amber ? lightAmber : lightCyan; }
}  // namespace palette
