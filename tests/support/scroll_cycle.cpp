// The scroll's cycle as a table, so that no test repeats the arithmetic it checks.
#include "scroll_cycle.h"

#include <cmath>
#include <cstring>

float ulpsAbove(float value, int ulps) {
    for (int i = 0; i < ulps; ++i) value = std::nextafter(value, 2.0f);
    return value;
}

uint32_t bits(float value) {
    uint32_t pattern;
    std::memcpy(&pattern, &value, sizeof pattern);
    return pattern;
}

const std::vector<float>& scrollCycle() {
    // Adding 0.1f rounds up past 0.7, 0.8 and 0.9; one unit above 0.9 plus 0.1f is past 1.0, so
    // the tenth step goes back to 0.
    static const std::vector<float> offsets = {
        0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f,
        ulpsAbove(0.7f, 1), ulpsAbove(0.8f, 1), ulpsAbove(0.9f, 2),
    };
    return offsets;
}
