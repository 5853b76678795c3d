/*
 * Turns conversion settings into dialog text, stored text and toolbar words, and turns the first
 * two back into settings. entryOf fills the dialog and checkEntry parses what comes back, stopping
 * at the first bad field. storeSettings and storedSettings do the same for the per-user store,
 * except that a bad value there silently becomes the default. settingsInForce and
 * settingsInForceDetails both go through describe and romSetInForce, so the toolbar and its hover
 * text list the same settings in the same order. Nothing is kept between calls; the Store passed
 * in is the only lasting state.
 */
#include "window/settings_form.h"

#include "window/texts.h"

namespace zam::window {
namespace {

// The store's keys of the six settings, beside MainLeft and MainTop.
struct Described {
  std::string word;  // for the toolbar, with its value
  std::string name;  // for the toolbar, without it
  std::string line;  // for the hover text
};

// storeSettings and storedSettings share these constants. A changed spelling makes a value saved
// earlier count as absent, so that setting falls back to its default.
const char kAllRecordsKey[] = "AllRecords";
const char kBaseKey[] = "BaseAddress";
const char kRomSizeKey[] = "RomSize";
const char kFillKey[] = "FillByte";
const char kRecordLengthKey[] = "RecordLength";
const char kLinearKey[] = "LinearAddress";
const char kChipsKey[] = "RomSet";
const char kSwapKey[] = "ByteSwap";

// The ROM set's two choices in force, after the six settings: word, name, hover line.
std::vector<Described> romSetInForce(const ConversionSettings& s) {
  std::vector<Described> out;
  // The defaults 1 and 0 are written out here and below, and must agree with those of
  // ConversionSettings; otherwise untouched settings would show up in the toolbar.
  if (s.chips != 1) {
    const std::string n = std::to_string(s.chips);
    // In English, 2 chips give "Chips=2", "Chips" and "ROM set: 2 chips".
    out.push_back({text::kChipsShort + n, text::kChipsShortAlone,
                   text::kRomSetIs + n + text::kChipsAfterCount});
  }
  if (s.swap != 0) {
    const std::string n = std::to_string(s.swap);
    out.push_back(
        {text::kSwapShort + n, text::kSwapShortAlone, text::kByteSwapIs + n + text::kSwapWords});
  }
  return out;
}

// A stored choice: the value of the key when it is one of the choices, else the default.
unsigned storedChoice(Store& store, const char* key, const Choice (&choices)[3],
                      unsigned fallback) {
  const std::string v = storedText(store, key);
  // Compares the text, not a parsed number: "2" matches the choice 2, while "02" or "2 chips"
  // gives the fallback.
  for (const Choice& c : choices)
    if (v == std::to_string(c.value)) return c.value;
  return fallback;
}

// Joins the two lines of a refusal with "\r", the line break of SettingsCheck::message; the hover
// text uses "\n" instead.
std::string lines(const char* first, const char* second) {
  return std::string(first) + "\r" + second;
}

// Gives the three texts of one setting in the language in force. The on/off settings have no value
// to show, so their word and name are the same. In English a record length of 16 gives
// "Length=16", "Length" and "Record length: 16 bytes".
Described describe(Setting setting, const ConversionSettings& s) {
  const std::string base = baseText(s.base);
  const std::string size = romSizeText(s.romSize);
  const std::string fill = fillText(s.fill);
  const std::string length = std::to_string(s.recordLength);
  switch (setting) {
    case Setting::AllRecords:
      return {text::kAllRecordsShort, text::kAllRecordsShort, text::kReadAllRecords};
    case Setting::Base:
      return {text::kBaseShort + base, text::kBaseShortAlone, text::kBaseAddressIs + base};
    case Setting::RomSize:
      return {text::kRomShort + size, text::kRomShortAlone, text::kRomSizeIs + size};
    case Setting::Fill:
      return {text::kFillShort + fill, text::kFillShortAlone, text::kFillIs + fill};
    case Setting::RecordLength:
      return {text::kLengthShort + length, text::kLengthShortAlone,
              text::kRecordLengthIs + length + text::kBytes};
    case Setting::Linear:
      return {text::kLinearShort, text::kLinearShort, text::kLinearAddresses};
  }
  // Reached only for a value that is none of the cases above; a new Setting needs its own case, or
  // it would add empty texts to the toolbar and the hover text.
  return {};
}

// Puts the separator between parts only: it is skipped as long as out is empty, so one part comes
// back unchanged and no parts give "".
std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += between;
    out += p;
  }
  return out;
}

}  // namespace

// Each entry holds the address of a text's pointer, not the text itself, so whoever follows it
// gets the form current at that moment. The values are also the ones storedChoice accepts from the
// store.
const Choice kChipChoices[3] = {
    {1, &text::kOneChip}, {2, &text::kTwoChips}, {4, &text::kFourChips}};
const Choice kSwapChoices[3] = {{0, &text::kNoSwap}, {2, &text::kSwapTwo}, {4, &text::kSwapFour}};

// Built anew on each call, so the first entry is in the language in force. The same word is what
// checkEntry recognises as automatic.
std::vector<std::string> romSizeChoices() {
  return {text::kAutomatic, "2K", "4K", "8K", "16K", "32K", "64K", "128K", "256K",
          "512K",           "1M", "2M", "4M", "8M",  "16M", "32M", "64M"};
}

SettingsEntry entryOf(const ConversionSettings& s) {
  SettingsEntry e;
  e.allRecords = s.allRecords;
  e.base = baseText(s.base);
  // Size 0 means automatic and is shown as a word, which checkEntry compares with the same text on
  // the way back.
  e.romSize = s.romSize == 0 ? std::string(text::kAutomatic) : romSizeText(s.romSize);
  e.fill = fillText(s.fill);
  e.recordLength = std::to_string(s.recordLength);
  e.linear = s.linear;
  e.chips = s.chips;
  e.swap = s.swap;
  return e;
}

SettingsCheck checkEntry(const SettingsEntry& entry) {
  SettingsCheck check;
  // A reference into the result, so each parser below writes straight into what is returned.
  ConversionSettings& s = check.settings;
  // Records the refusal and returns a copy of check for the caller to return at once. Its settings
  // then hold only what was taken before the bad field, so they are of use only when refused is
  // None.
  auto refuse = [&](SettingsField field, const char* first, const char* second) {
    check.refused = field;
    check.message = lines(first, second);
    return check;
  };
  s.allRecords = entry.allRecords;
  if (parseBase(trimmed(entry.base), s.base) != ValueError::None)
    return refuse(SettingsField::Base, text::kBadBaseAddress, text::kBaseAddressRange);
  // The automatic word skips the parser and leaves romSize as a new ConversionSettings has it;
  // this relies on that default being 0, the automatic size.
  const std::string size = trimmed(entry.romSize);
  if (size != text::kAutomatic && parseRomSize(size, s.romSize) != ValueError::None)
    return refuse(SettingsField::RomSize, text::kBadRomSize, text::kRomSizeRange);
  if (parseFill(trimmed(entry.fill), s.fill) != ValueError::None)
    return refuse(SettingsField::Fill, text::kBadFill, text::kFillRange);
  if (parseRecordLength(trimmed(entry.recordLength), s.recordLength) != ValueError::None)
    return refuse(SettingsField::RecordLength, text::kBadRecordLength, text::kRecordLengthRange);
  // These come from a check box and from fixed choices, not from typing, so they are taken as they
  // are; the caller must pass values listed in kChipChoices and kSwapChoices.
  s.linear = entry.linear;
  s.chips = entry.chips;
  s.swap = entry.swap;
  return check;
}

// Reads each key on its own, so one bad value costs only its own setting. The result is always
// complete, and the caller is not told which keys fell back.
ConversionSettings storedSettings(Store& store) {
  ConversionSettings s;
  // An untouched copy that supplies the fallbacks, since s is written to as the keys are read.
  const ConversionSettings d;
  auto flag = [&](const char* key, bool fallback) {
    const std::string v = storedText(store, key);
    // Only the exact texts "1" and "0" count; an absent key reads as "" and, like "true" or "yes",
    // gives the fallback.
    return v == "1" ? true : v == "0" ? false : fallback;
  };
  s.allRecords = flag(kAllRecordsKey, d.allRecords);
  s.linear = flag(kLinearKey, d.linear);
  // The default is put back explicitly, so the result does not depend on what the parser leaves in
  // s.base when it fails. The other parsed values below follow the same pattern.
  if (parseBase(storedText(store, kBaseKey), s.base) != ValueError::None) s.base = d.base;
  const std::string size = storedText(store, kRomSizeKey);
  // "0" is the stored form of automatic and must not reach the parser; s.romSize then keeps its
  // initial value.
  if (size != "0" && parseRomSize(size, s.romSize) != ValueError::None) s.romSize = d.romSize;
  if (parseFill(storedText(store, kFillKey), s.fill) != ValueError::None) s.fill = d.fill;
  if (parseRecordLength(storedText(store, kRecordLengthKey), s.recordLength) != ValueError::None)
    s.recordLength = d.recordLength;
  s.chips = storedChoice(store, kChipsKey, kChipChoices, d.chips);
  s.swap = storedChoice(store, kSwapKey, kSwapChoices, d.swap);
  return s;
}

// Writes every setting, defaults included, so a value changed back to its default replaces the one
// stored before. The forms must stay readable by storedSettings.
void storeSettings(Store& store, const ConversionSettings& s) {
  store.write(kAllRecordsKey, s.allRecords ? "1" : "0");
  store.write(kBaseKey, baseText(s.base));
  // Automatic is stored as "0", not as the word the dialog shows, so the stored value still reads
  // correctly after a change of language.
  store.write(kRomSizeKey, s.romSize == 0 ? "0" : romSizeText(s.romSize));
  store.write(kFillKey, fillText(s.fill));
  store.write(kRecordLengthKey, std::to_string(s.recordLength));
  store.write(kLinearKey, s.linear ? "1" : "0");
  store.write(kChipsKey, std::to_string(s.chips));
  store.write(kSwapKey, std::to_string(s.swap));
}

std::vector<std::string> settingsInForce(const ConversionSettings& settings) {
  std::vector<std::string> words, names;
  std::vector<Described> shown;
  for (Setting s : changedSettings(settings)) shown.push_back(describe(s, settings));
  // The ROM set comes last, in the same order as in settingsInForceDetails, so the hover lines
  // follow the toolbar words.
  for (Described& d : romSetInForce(settings)) shown.push_back(std::move(d));
  for (Described& d : shown) {
    // The texts can be moved out because shown is local and not read again.
    words.push_back(std::move(d.word));
    names.push_back(std::move(d.name));
  }
  // Without this the defaults would give two empty texts instead of an empty vector.
  if (words.empty()) return {};
  // The longer form comes first. With base 0x08000000 and 2 chips, the English texts are
  // "Base=0x08000000 Chips=2" and "Base Chips".
  return {joined(words, " "), joined(names, " ")};
}

std::string settingsInForceDetails(const ConversionSettings& settings) {
  // Hides the function lines() within this body; the joining below is done by joined().
  std::vector<std::string> lines;
  for (Setting s : changedSettings(settings)) lines.push_back(describe(s, settings).line);
  for (const Described& d : romSetInForce(settings)) lines.push_back(d.line);
  if (lines.empty()) return "";
  return std::string(text::kSettingsHeading) + "\n" + joined(lines, "\n");
}

}  // namespace zam::window
