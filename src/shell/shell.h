// The program's entry and start-up: from the platform's entry point to the toolkit's loop.
#ifndef OSTREL_SHELL_H
#define OSTREL_SHELL_H

#include <windows.h>

// The platform's GUI entry point; returns the process's exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                   int showCommand);

namespace shell {
// The start-up sequence; returns 1 when the scene cannot be set up, and otherwise never.
int main(int argc, char** argv);
}  // namespace shell

// The toolkit's special-key and menu callbacks: the two ways to quit.
void specialKey(int key, int x, int y);
void menuSelect(int value);

#endif
