// Putting decoded pixels into the order GL takes them: channel order, row padding, row and
// column direction. Kept apart from the reader so that the compiler sees these loops on their
// own, as the hot code they are.
#ifndef OSTREL_PIXEL_ORDER_H
#define OSTREL_PIXEL_ORDER_H

#include <cstddef>

// Blue-green-red(-alpha) to red-green-blue(-alpha): bytes 0 and 2 of every pixel change places.
void exchangeRedAndBlue(unsigned char* pixels, size_t size, size_t bytesPerPixel);

// Moves tightly packed rows apart to the unpack stride.
void padRows(unsigned char* pixels, size_t rowBytes, size_t stride, size_t rows);

// Reverses the order of the rows, or of the pixels within every row.
void flipRows(unsigned char* pixels, size_t stride, size_t rows);
void mirrorRows(unsigned char* pixels, size_t stride, size_t rows, size_t columns,
                size_t bytesPerPixel);

#endif
