// Stands in for the modal message box at link time, so that no test blocks on one: every call
// is recorded in order and returns as if OK was pressed.
#ifndef OSTREL_TESTS_MESSAGE_BOX_RECORDER_H
#define OSTREL_TESTS_MESSAGE_BOX_RECORDER_H

#include <windows.h>

#include <string>
#include <vector>

struct RecordedBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};

std::vector<RecordedBox>& recordedBoxes();

#endif
