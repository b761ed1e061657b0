// The toolkit's pop-up menus: native Windows pop-up menus, opened at the press.
//
// Each GLUT menu is one pop-up menu handle whose item identifiers are the entries' positions
// plus one, so that 0 stays free for "dismissed" and an entry's value may be anything, 0
// included.
#include <glut_api.h>

#include <windows.h>

#include <vector>

#include "toolkit.h"

namespace {

struct Menu {
    HMENU handle;
    void (*callback)(int value);
    std::vector<int> values;  // by item identifier - 1
};

// Menus by GLUT menu number - 1, and which menu each GLUT button opens (0: none).
std::vector<Menu> menus;
int currentMenu = 0;
int attachedMenus[3] = {0, 0, 0};

const int labelCharacters = 256;

}  // namespace

int glutCreateMenu(void (*callback)(int value)) {
    const HMENU handle = CreatePopupMenu();
    if (handle == NULL) toolkitFatalError(L"cannot create a menu");
    menus.push_back({handle, callback, {}});
    currentMenu = static_cast<int>(menus.size());
    return currentMenu;
}

void glutAddMenuEntry(const char* label, int value) {
    if (currentMenu == 0) return;
    Menu& menu = menus[currentMenu - 1];
    WCHAR text[labelCharacters];
    ansiToWide(label, text, labelCharacters);
    menu.values.push_back(value);
    AppendMenuW(menu.handle, MF_STRING, menu.values.size(), text);
}

void glutAttachMenu(int button) {
    if (button >= 0 && button < 3) attachedMenus[button] = currentMenu;
}

bool popUpAttachedMenu(HWND window, int button, POINT clientPoint) {
    if (button < 0 || button >= 3 || attachedMenus[button] == 0) return false;
    const Menu& menu = menus[attachedMenus[button] - 1];
    POINT at = clientPoint;
    ClientToScreen(window, &at);
    // The menu closes when the user clicks elsewhere only while its owner is in the foreground.
    SetForegroundWindow(window);
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu.handle, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
        at.x, at.y, 0, window, NULL));
    if (chosen != 0 && chosen <= menu.values.size() && menu.callback != NULL) {
        menu.callback(menu.values[chosen - 1]);
    }
    return true;
}
