// The choice of window system, made once.
#include "window_system_choice.h"

#include "wayland_toolkit.h"

bool onWayland() {
    static const bool answers = waylandCompositorAnswers();
    return answers;
}
