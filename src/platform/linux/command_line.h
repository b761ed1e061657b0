// The command line as the device hands it to WinMain: one wide string.
#ifndef OSTREL_PLATFORM_COMMAND_LINE_H
#define OSTREL_PLATFORM_COMMAND_LINE_H

#include <string>

// The arguments after the program's name, joined by single spaces; an argument that is not
// UTF-8 has each byte above 0x7F replaced by U+FFFD. No arguments give the empty string.
std::wstring commandLine(int argc, char** argv);

#endif
