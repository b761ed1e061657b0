// The toolkit's modal message box, drawn on the screen itself: the caption, the text and an OK
// button in the middle of the screen, answered by a tap or a click on OK, by Enter or by Escape.
#ifndef OSTREL_KMS_MESSAGE_BOX_H
#define OSTREL_KMS_MESSAGE_BOX_H

#include <string>

// Shows the box and returns once it is answered, or at once where the screen is not the
// toolkit's yet (a failure before its window), which leaves the line on standard error alone.
void kmsShowMessageBox(const std::string& caption, const std::string& text);

#endif
