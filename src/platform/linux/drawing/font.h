// The built-in font of the toolkits that draw their own menu and boxes (Wayland, KMS): printable
// ASCII, five by seven dots, drawn at the panel's pixels.
#ifndef OSTREL_PLATFORM_LINUX_FONT_H
#define OSTREL_PLATFORM_LINUX_FONT_H

const int glyphWidth = 5;
const int glyphHeight = 7;
const int glyphAdvance = 6;  // a dot of space between characters

// Five columns, left first; bit 0 of each is the top dot. Characters outside printable ASCII
// show as '?'.
const unsigned char* glyphColumns(char character);

#endif
