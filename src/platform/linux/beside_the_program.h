// Files the platform keeps beside the program, in its own folder: a toolkit's module.
#ifndef OSTREL_PLATFORM_LINUX_BESIDE_THE_PROGRAM_H
#define OSTREL_PLATFORM_LINUX_BESIDE_THE_PROGRAM_H

#include <string>

// The full path of a file under the program's folder; empty when the program's path cannot be
// had.
std::string besideTheProgram(const char* file);

#endif
