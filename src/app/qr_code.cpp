/*
 * Encodes a text with libqrencode into one grid of dark and light modules, border included, and
 * draws that grid either as half-block characters or as an SVG path.
 */
#include "app/qr_code.h"

#include <memory>
#include <vector>

#include <fmt/format.h>
#include <qrencode.h>

namespace kinwell::app {
namespace {
constexpr int kQuiet = 2;  // modules of light border

// The modules as rows of dark (true) / light, quiet zone included.
std::vector<std::vector<bool>> Modules(const std::string& text) {
  std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!qr) return {};
  // A 21-module code gives size 25, with the code itself at rows and columns 2 to 22.
  const int n = qr->width, size = n + 2 * kQuiet;
  std::vector<std::vector<bool>> rows(size, std::vector<bool>(size, false));
  // Only the lowest bit of a libqrencode byte says dark; the other bits describe the module's
  // role.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) rows[y + kQuiet][x + kQuiet] = qr->data[y * n + x] & 1;
  return rows;
}
}  // namespace

std::string QrTerminal(const std::string& text) {
  const auto rows = Modules(text);
  std::string out;
  for (size_t y = 0; y < rows.size(); y += 2) {
    for (size_t x = 0; x < rows.size(); ++x) {
      // The size is odd, so the last text line has no lower row and takes it as light, like the
      // border.
      const bool top = rows[y][x], bottom = y + 1 < rows.size() ? rows[y + 1][x] : false;
      out += top ? (bottom ? " " : "\u2584") : (bottom ? "\u2580" : "\u2588");
    }
    out += '\n';
  }
  return out;
}

std::string QrSvg(const std::string& text) {
  const auto rows = Modules(text);
  std::string out = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 {0} {0}\" "
      "shape-rendering=\"crispEdges\">"
      "<rect width=\"{0}\" height=\"{0}\" fill=\"#fff\"/><path fill=\"#000\" d=\"",
      rows.size());
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows.size(); ++x)
      if (rows[y][x]) out += fmt::format("M{} {}h1v1h-1z", x, y);
  return out + "\"/></svg>";
}

}  // namespace kinwell::app
