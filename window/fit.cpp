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

// One character of UTF-8 text: its code point and its bytes.
struct Char {
  char32_t code;
  size_t at, size;
};

std::vector<Char> charsOf(const std::string& text) {
  std::vector<Char> out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t n = b < 0x80 ? 1 : b >> 5 == 6 ? 2 : b >> 4 == 14 ? 3 : b >> 3 == 30 ? 4 : 1;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n && i + k < text.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back({c, i, std::min(n, text.size() - i)});
    i += n;
  }
  return out;
}

bool isHiragana(char32_t c) { return c >= 0x3041 && c <= 0x309F; }
bool isBlank(char32_t c) { return c == ' ' || c == 0x3000; }
bool endsAPhrase(char32_t c) { return c == 0xFF0E || c == 0xFF0C || c == 0x3001 || c == 0x3002; }

// A character that a word begins with: a kanji, a katakana (not the long vowel mark or a small
// one, which belong to the word before), a Latin or Greek letter, a digit, an opening bracket.
bool beginsAWord(char32_t c) {
  // The small katakana: a, i, u, e, o, tsu, ya, yu, yo, wa, ka, ke.
  static const std::u32string kSmallKatakana =
      U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6";
  if (c >= 0x4E00 && c <= 0x9FFF) return true;
  if (c >= 0x30A0 && c <= 0x30FF)
    return c != 0x30FC && kSmallKatakana.find(c) == std::u32string::npos;
  if (c < 0x80)
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '(';
  return (c >= 0x0370 && c <= 0x03FF) || c == 0x300C || c == 0xFF08 || (c >= 0xFF10 && c <= 0xFF5A);
}

// Whether a line may break between characters a and b.
bool mayBreak(char32_t a, char32_t b) {
  return isBlank(a) || endsAPhrase(a) || (isHiragana(a) && beginsAWord(b));
}

std::string withoutEndBlanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  while (line.size() >= 3 && line.compare(line.size() - 3, 3, "\u3000") == 0)
    line.resize(line.size() - 3);
  return line;
}

}  // namespace

std::vector<std::string> wrapText(const std::string& text, int width, const TextMeasure& measure) {
  const std::vector<Char> chars = charsOf(text);
  // The pieces between the places where a line may break.
  std::vector<std::string> pieces;
  size_t from = 0;
  for (size_t i = 1; i <= chars.size(); ++i) {
    if (i < chars.size() && !mayBreak(chars[i - 1].code, chars[i].code)) continue;
    const size_t end = i < chars.size() ? chars[i].at : text.size();
    pieces.push_back(text.substr(chars[from].at, end - chars[from].at));
    from = i;
  }
  auto fits = [&](const std::string& line) {
    return measure.width(withoutEndBlanks(line), 1) <= width;
  };
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& piece : pieces) {
    if (fits(line + piece)) {
      line += piece;
      continue;
    }
    if (!line.empty()) lines.push_back(withoutEndBlanks(line));
    line.clear();
    // A piece wider than the label goes in by characters; a closing period or comma takes the
    // character before it along to the next line rather than begin a line itself.
    size_t lastAt = 0;  // where the line's last character begins
    for (const Char& c : charsOf(piece)) {
      const std::string one = piece.substr(c.at, c.size);
      if (!line.empty() && !fits(line + one)) {
        std::string carried;
        if (endsAPhrase(c.code) && lastAt > 0) {
          carried = line.substr(lastAt);
          line.resize(lastAt);
        }
        lines.push_back(withoutEndBlanks(line));
        line = carried;
      }
      lastAt = line.size();
      line += one;
    }
  }
  if (!withoutEndBlanks(line).empty()) lines.push_back(withoutEndBlanks(line));
  return lines;
}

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
