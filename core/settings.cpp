/*
 * Turns the text of each numeric conversion setting into a checked value and back, and tells which
 * settings differ from the defaults, matter to a conversion or fit it. The parsers check one text
 * alone and write their result only on success. Limits that depend on the source, the target or
 * another setting are left to settingFits, so a value that parsed can still be refused there.
 * Nothing here keeps state between calls.
 */
#include "core/settings.h"

#include <cstdio>

namespace zam {

// Compares with a default-constructed ConversionSettings, so a changed default needs no edit here.
// The result follows the order of kSettings; a setting without a case below would count as
// unchanged.
std::vector<Setting> changedSettings(const ConversionSettings& s) {
  const ConversionSettings d;
  std::vector<Setting> out;
  for (Setting setting : kSettings) {
    bool changed = false;
    switch (setting) {
      case Setting::AllRecords:
        changed = s.allRecords != d.allRecords;
        break;
      case Setting::Base:
        changed = s.base != d.base;
        break;
      case Setting::RomSize:
        changed = s.romSize != d.romSize;
        break;
      case Setting::Fill:
        changed = s.fill != d.fill;
        break;
      case Setting::RecordLength:
        changed = s.recordLength != d.recordLength;
        break;
      case Setting::Linear:
        changed = s.linear != d.linear;
        break;
    }
    if (changed) out.push_back(setting);
  }
  return out;
}

bool settingApplies(Setting setting, SourceFormat source, Target target) {
  // Every format other than Binary counts as text here.
  const bool textSource = source != SourceFormat::Binary;
  switch (setting) {
    case Setting::AllRecords:
    case Setting::RomSize:
    case Setting::Fill:
      return textSource;
    case Setting::Base:
      return true;
    case Setting::RecordLength:
      return !textSource;
    case Setting::Linear:
      return !textSource && target == Target::IntelHex;
  }
  return false;
}

int maxRecordLength(Target target) {
  switch (target) {
    case Target::IntelHex:
      return kMaxHexRecordLength;
    case Target::MotorolaS:
      return kMaxMotRecordLength;
    case Target::Binary:
      break;
  }
  // With 0 as the maximum, settingFits refuses every record length for a Binary target.
  return 0;
}

// The bytes from base up to 4 GiB, held to 16 MiB for Motorola S. Base 0 gives that format 16 MiB,
// while base 0xFF800000 leaves 8 MiB for either text format.
uint64_t romSizeRoom(SourceFormat source, uint32_t base) {
  const uint64_t room = k4GiB - base;
  return source == SourceFormat::MotorolaS && room > k16MiB ? k16MiB : room;
}

bool settingFits(Setting setting, const ConversionSettings& s, SourceFormat source, Target target) {
  switch (setting) {
    case Setting::RecordLength:
      return s.recordLength >= 1 && s.recordLength <= maxRecordLength(target);
    case Setting::RomSize:
      // Size 0 means that none is set, so it fits at any base.
      return s.romSize == 0 || s.romSize <= romSizeRoom(source, s.base);
    case Setting::Base:
      return s.base % kBaseStep == 0;
    case Setting::AllRecords:
    case Setting::Fill:
    case Setting::Linear:
      break;
  }
  return true;
}

// Takes decimal digits, or hexadecimal ones after 0x; signs and spaces are Malformed. On
// OutOfRange `value` is still written, with the digits taken so far, so callers must test the
// result first.
ValueError parseNumber(std::string_view text, uint64_t& value) {
  unsigned radix = 10;
  // A bare "0x" stays decimal and fails at its x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return ValueError::Malformed;
  uint64_t v = 0;
  bool tooLarge = false;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (radix == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (radix == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return ValueError::Malformed;
    // Every value that any setting takes lies far below 2^60; a longer number is out of range,
    // whatever else follows it, once the whole text has been seen to be a number.
    if (v >= (uint64_t{1} << 60))
      tooLarge = true;
    else
      v = v * radix + digit;
  }
  value = v;
  return tooLarge ? ValueError::OutOfRange : ValueError::None;
}

ValueError parseBase(std::string_view text, uint32_t& base) {
  uint64_t v = 0;
  if (ValueError e = parseNumber(text, v); e != ValueError::None) return e;
  // The sum is made in 64 bits. A value less than one step above kMaxBase passes here, so that an
  // uneven one is reported as NotAligned.
  if (v > kMaxBase + uint64_t{kBaseStep - 1}) return ValueError::OutOfRange;
  if (v % kBaseStep != 0) return ValueError::NotAligned;
  base = static_cast<uint32_t>(v);
  return ValueError::None;
}

ValueError parseRomSize(std::string_view text, uint64_t& size) {
  uint64_t unit = 1;
  if (!text.empty()) {
    const char last = text.back();
    if (last == 'K' || last == 'k')
      unit = 1024;
    else if (last == 'M' || last == 'm')
      unit = 1024 * 1024;
    // A lone "K" leaves an empty text, which parseNumber finds Malformed.
    if (unit != 1) text.remove_suffix(1);
  }
  uint64_t v = 0;
  if (ValueError e = parseNumber(text, v); e != ValueError::None) return e;
  // Dividing the limit keeps the product below from overflowing: 4096M passes, 4097M does not.
  if (v == 0 || v > k4GiB / unit) return ValueError::OutOfRange;
  size = v * unit;
  return ValueError::None;
}

ValueError parseFill(std::string_view text, uint8_t& fill) {
  uint64_t v = 0;
  if (ValueError e = parseNumber(text, v); e != ValueError::None) return e;
  if (v > 0xFF) return ValueError::OutOfRange;
  fill = static_cast<uint8_t>(v);
  return ValueError::None;
}

ValueError parseRecordLength(std::string_view text, int& length) {
  uint64_t v = 0;
  if (ValueError e = parseNumber(text, v); e != ValueError::None) return e;
  // The target is unknown here, so the Intel HEX maximum applies to all; settingFits checks the
  // target's own.
  if (v < 1 || v > static_cast<uint64_t>(kMaxHexRecordLength)) return ValueError::OutOfRange;
  length = static_cast<int>(v);
  return ValueError::None;
}

std::string baseText(uint32_t base) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(base));
  return buf;
}

// Picks the largest unit that divides the size evenly, so parseRomSize reads the same value back:
// 1572864 gives "1536K", 1000 stays "1000".
std::string romSizeText(uint64_t size) {
  if (size == 0) return "";
  constexpr uint64_t kMiB = 1024 * 1024;
  if (size % kMiB == 0) return std::to_string(size / kMiB) + "M";
  if (size % 1024 == 0) return std::to_string(size / 1024) + "K";
  return std::to_string(size);
}

std::string fillText(uint8_t fill) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(fill));
  return buf;
}

}  // namespace zam
