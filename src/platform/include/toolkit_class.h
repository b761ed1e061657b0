// The window class every window of the toolkit is made under, on every platform: by it another
// start finds the running window, and it is the caption of the toolkit's own boxes.
#ifndef OSTREL_PLATFORM_TOOLKIT_CLASS_H
#define OSTREL_PLATFORM_TOOLKIT_CLASS_H

const char toolkitClass[] = "GLUT|ES";
const wchar_t toolkitClassW[] = L"GLUT|ES";

#endif
