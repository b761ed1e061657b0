// The console's display, found without opening it.
#include "session.h"

#include <windows.h>

#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "utf8.h"
#include "window_system.h"

// Decides from the environment and sysfs whether the console's screen is the one to draw on, and
// builds the toolkit module's path from the executable's. The connectors are scanned just when
// neither Wayland nor X claims the session.
const char kmsToolkitFile[] = "kms/ostrel-kms.so";

namespace {

bool displayNamed() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

// A connector of a card ("card0-Virtual-1") whose status the kernel gives as connected.
bool connectedScreen() {
    const char folder[] = "/sys/class/drm";
    DIR* entries = opendir(folder);
    if (entries == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        // The card's own entry, "card0", has no dash and is skipped; "card0-Virtual-1" passes.
        if (name.compare(0, 4, "card") != 0 || name.find('-') == std::string::npos) continue;
        std::ifstream status(std::string(folder) + "/" + name + "/status");
        std::string word;
        // Compared whole, since "disconnected" contains "connected".
        if (status >> word && word == "connected") {
            found = true;
            break;
        }
    }
    closedir(entries);
    return found;
}

}  // namespace

std::string kmsToolkitPath() {
    std::vector<wchar_t> wide(PATH_MAX + 1);
    const DWORD length = GetModuleFileNameW(NULL, wide.data(), static_cast<DWORD>(wide.size()));
    std::string path;
    if (length == 0 || length >= wide.size() || !encodeUtf8(wide.data(), length, &path)) return "";
    // The last slash is kept: "/opt/game/run" gives "/opt/game/kms/ostrel-kms.so".
    return path.substr(0, path.rfind('/') + 1) + kmsToolkitFile;
}

bool onKms() {
    // Settled at the first call: a screen plugged in later does not change the answer.
    static const bool console = !onWayland() && !displayNamed() && connectedScreen();
    return console;
}
