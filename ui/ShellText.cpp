/*
 * Closes an error message with a full stop where its last byte calls for one.
 */
#include "ui/ShellText.h"

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // The cast keeps UTF-8 bytes above 0x7F from comparing as negative where char is signed.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}
