#include "window/fit.h"

#include <algorithm>

namespace zam::window {
namespace {

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) words.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// The words of the text in lines of at most `width` pixels, filled from the first line on.
// False when they need more than maxLines lines or a word is wider than a line.
bool wrap(const std::string& text, const TextMeasure& measure, double scale, int width,
          int maxLines, std::vector<std::string>& lines) {
  lines.clear();
  std::string line;
  for (const std::string& word : wordsOf(text)) {
    const std::string longer = line.empty() ? word : line + ' ' + word;
    if (measure.width(longer, scale) <= width) {
      line = longer;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  if (static_cast<int>(lines.size()) > maxLines) return false;
  for (const std::string& l : lines)
    if (measure.width(l, scale) > width) return false;
  return true;
}

}  // namespace

Fitting fitTexts(const std::vector<std::string>& texts, int width, int height,
                 const TextMeasure& measure) {
  Fitting fit;
  if (texts.empty()) return fit;
  auto linesFor = [&](double scale) { return std::max(1, height / measure.lineStep(scale)); };
  // The label's font first, then a little smaller ones, before anything is elided.
  for (double scale : {1.0, 0.9, 0.8}) {
    fit.scale = scale;
    for (const std::string& text : texts)
      if (wrap(text, measure, scale, width, linesFor(scale), fit.lines)) return fit;
  }
  // What does not fit goes into the last line, elided there.
  const int maxLines = linesFor(fit.scale);
  wrap(texts.back(), measure, fit.scale, width, maxLines, fit.lines);
  while (static_cast<int>(fit.lines.size()) > maxLines) {
    const std::string last = fit.lines.back();
    fit.lines.pop_back();
    fit.lines.back() += ' ' + last;
  }
  fit.elide = true;
  return fit;
}

}  // namespace zam::window
