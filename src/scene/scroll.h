// The overlay's sideways scroll: one fixed step per pass of the toolkit's loop.
#ifndef OSTREL_SCROLL_H
#define OSTREL_SCROLL_H

// The overlay's horizontal texture offset, 0 to 1.
extern float scrollOffset;

// The toolkit's idle callback: advances the offset and asks for a new frame.
void idle();

#endif
