#pragma once
// A QR code of a short text (the pairing address), for a terminal and for the page.
#include <string>

namespace kinwell::app {

// Two module rows per text line in block characters, light modules drawn, with a quiet zone;
// empty when the text cannot be encoded.
std::string QrTerminal(const std::string& text);
// An SVG picture, dark modules on white.
std::string QrSvg(const std::string& text);

}  // namespace kinwell::app
