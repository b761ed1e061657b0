// The toolkit's built-in font: printable ASCII, five by seven dots, for the menu's label and the
// boxes' text, which the toolkit draws itself at the panel's pixels.
#ifndef OSTREL_WAYLAND_FONT_H
#define OSTREL_WAYLAND_FONT_H

const int glyphWidth = 5;
const int glyphHeight = 7;
const int glyphAdvance = 6;  // a dot of space between characters

// Five columns, left first; bit 0 of each is the top dot. Characters outside printable ASCII
// show as '?'.
const unsigned char* glyphColumns(char character);

#endif
