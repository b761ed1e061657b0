// Whether the console's display can show the program: a connector of a DRM device that the kernel
// says is connected (/sys/class/drm/cardN-NAME/status), found without opening the device.
#include "window_services.h"

#include <dirent.h>

#include <fstream>
#include <string>

const char kmsToolkitFile[] = "kms/ostrel-kms.so";

Availability kmsAvailable(std::string* why) {
    const char folder[] = "/sys/class/drm";
    DIR* entries = opendir(folder);
    if (entries == nullptr) {
        *why = "no DRM device (no /sys/class/drm)";
        return Availability::absent;
    }
    std::string found;
    while (dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        // A connector: "card0-Virtual-1", "card1-HDMI-A-1".
        if (name.compare(0, 4, "card") != 0 || name.find('-') == std::string::npos) continue;
        std::ifstream status(std::string(folder) + "/" + name + "/status");
        std::string word;
        if (status >> word && word == "connected" && (found.empty() || name < found)) found = name;
    }
    closedir(entries);
    if (found.empty()) {
        *why = "no DRM device has a connected screen";
        return Availability::absent;
    }
    *why = "a screen is connected to /dev/dri/" + found.substr(0, found.find('-'));
    return Availability::here;
}
