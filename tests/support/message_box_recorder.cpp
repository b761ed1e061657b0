/*
 * Appends each call to one process-wide list, storing "(null)" for null strings, which
 * std::wstring cannot be built from.
 */
#include "message_box_recorder.h"

std::vector<RecordedBox>& recordedBoxes() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    recordedBoxes().push_back({owner, text ? text : L"(null)", caption ? caption : L"(null)", type});
    return IDOK;
}
