#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zam::window {

// How a view measures text in a label's font made `scale` times as large (1 = the label's own).
struct TextMeasure {
  std::function<int(const std::string& text, double scale)> width;  // pixels
  std::function<int(double scale)> lineStep;  // pixels from one line's top to the next's
};

// The lines a label draws and the font it draws them in.
struct Fitting {
  std::vector<std::string> lines;
  double scale = 1;
  // None of the texts fits: the lines are the last text's, and each is to be cut to the room's
  // width with an ellipsis.
  bool elide = false;
};

// The label-fitting choice of a label that asks for no room of its own (the settings in force,
// in the toolbar): given texts from the fullest to the shortest, each made of words separated by
// blanks, the first that fits the room whole, wrapped into as many lines as its height holds,
// in the label's font or else in one a little smaller (0.9, then 0.8 times); when none fits, the
// last one in the smallest font, its lines beyond the room's joined into the last, elided.
Fitting fitTexts(const std::vector<std::string>& texts, int width, int height,
                 const TextMeasure& measure);

}  // namespace zam::window
