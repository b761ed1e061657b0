// Stands in for MessageBoxW in the test executables that link it, so that no test blocks on a
// modal box: every call is recorded in order and returns as if OK was pressed.
//
// Code built against <windows.h> calls MessageBoxW through its import slot, __imp_MessageBoxW,
// which the import library would fill from user32. Defining the slot here points those calls at
// the recorder instead, while the code under test stays as it is.
#include "message_box_recorder.h"

std::vector<RecordedBox>& recordedBoxes() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

namespace {

int WINAPI recordBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    recordedBoxes().push_back({owner, text ? text : L"(null)", caption ? caption : L"(null)", type});
    return IDOK;
}

}  // namespace

extern "C" decltype(&recordBox) __imp_MessageBoxW;
decltype(&recordBox) __imp_MessageBoxW = recordBox;
