// The overlay offsets the scroll cycles through, worked out by hand in single precision.
#ifndef OSTREL_TESTS_SCROLL_CYCLE_H
#define OSTREL_TESTS_SCROLL_CYCLE_H

#include <cstdint>
#include <vector>

// The ten offsets in the order the scroll shows them, starting from 0: after step n the offset
// is scrollCycle()[n % 10].
const std::vector<float>& scrollCycle();

// The value so many units in the last place above value.
float ulpsAbove(float value, int ulps);

// The value's bit pattern, to compare single-precision results exactly (-0 apart from 0).
uint32_t bits(float value);

#endif
