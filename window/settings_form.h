#pragma once

#include <string>
#include <vector>

#include "core/settings.h"
#include "window/store.h"

// The rules of the settings dialog and of the settings as the window keeps them, for every view:
// what the dialog's fields show, how OK checks what was typed (in which order, with which
// message), the forms of the six values in the per-user store, and the words that show the
// settings in force.
namespace zam::window {

// The dialog's six fields as the user sees and types them.
struct SettingsEntry {
  bool allRecords = false;
  std::string base;          // "0x08000000"
  std::string romSize;       // text::kAutomatic, a choice of romSizeChoices() or a typed size
  std::string fill;          // "0xFF"
  std::string recordLength;  // "32"
  bool linear = false;
  unsigned chips = 1;  // a choice of kChipChoices
  unsigned swap = 0;   // a choice of kSwapChoices
};

// The ROM set's choices: the chips of the set, and the bytes of a word that the swap turns round
// (0: no swap), each with its text in the dialog.
struct Choice {
  unsigned value;
  const char* const* text;
};
extern const Choice kChipChoices[3];
extern const Choice kSwapChoices[3];

// The ROM size field's choices: text::kAutomatic first, then the sizes of the usual EPROMs and
// flash parts ("2K" ... "64M"). Any other size can be typed.
std::vector<std::string> romSizeChoices();

// What the fields show for these settings (the defaults button shows entryOf({})).
SettingsEntry entryOf(const ConversionSettings& settings);

// The field that OK refused, which then gets the focus with its text selected.
enum class SettingsField { None, Base, RomSize, Fill, RecordLength };

struct SettingsCheck {
  SettingsField refused = SettingsField::None;
  std::string message;          // the Error box's text, lines joined by "\r"; "" when none
  ConversionSettings settings;  // what OK takes, when nothing was refused
};

// OK: the typed values, checked in the order of the fields (base address, ROM size, fill, record
// length); the first one that is wrong is refused and the dialog stays open. Blanks around a value
// do not count. The record length is 1 to 255, what Intel HEX takes (Motorola S takes up to 250,
// which its conversion tells, as the box's range says).
SettingsCheck checkEntry(const SettingsEntry& entry);

// The settings as the store keeps them, beside the window's position: AllRecords "1"/"0",
// BaseAddress "0x08000000", RomSize "32K" ("0" for automatic), FillByte "0xFF", RecordLength "32",
// LinearAddress "1"/"0", and the ROM set's RomSet "1"/"2"/"4" and ByteSwap "0"/"2"/"4". A key that
// is missing or holds no valid value gives that setting's default.
ConversionSettings storedSettings(Store& store);
// Writes all eight keys (the caller flushes).
void storeSettings(Store& store, const ConversionSettings& settings);

// What the window shows of the settings that differ from the defaults: for the toolbar, a short
// word for each with its value, then the words alone (for when there is no room for the values),
// each a text of words separated by blanks, for fitTexts; empty for the defaults.
std::vector<std::string> settingsInForce(const ConversionSettings& settings);
// Their hover text: a heading, then one line per setting, lines joined by "\n"; "" for the
// defaults.
std::string settingsInForceDetails(const ConversionSettings& settings);

}  // namespace zam::window
