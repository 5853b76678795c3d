#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats.h"

namespace zam {

// What the user chose for the conversions, the same in the window and on the command line. The
// defaults are the program's own layout: images from address 0, 0xFF fill, the automatic ROM
// size, 32 data bytes a record, Intel HEX with type-02 records inside each MiB, and the readers
// taking the record types 00, 01, 02, 04 and S0-S3, S7-S9 only.
struct ConversionSettings {
  bool allRecords = false;  // the readers also take start-address and record-count records
  uint32_t base = 0;        // the address of the image's first byte, a multiple of 0x10000
  uint64_t romSize = 0;     // the image's exact size; 0 = automatic
  uint8_t fill = 0xFF;      // the value of every byte no record sets
  int recordLength = 32;    // data bytes per record of the writers
  bool linear = false;      // Intel HEX writer: type-04 records only, one every 64 KiB
  // The window's ROM set, which an image run carries out (app/image_run.h) rather than the
  // converters, and which the six settings of kSettings leave out: the chips the image is split
  // over (1, 2 or 4) and the bytes of the words swapped (0 for none, 2 or 4).
  unsigned chips = 1;
  unsigned swap = 0;

  bool isDefault() const { return *this == ConversionSettings{}; }
  bool operator==(const ConversionSettings&) const = default;
};

// The six settings, in the order the window and the help show them.
enum class Setting { AllRecords, Base, RomSize, Fill, RecordLength, Linear };
inline constexpr Setting kSettings[] = {Setting::AllRecords,   Setting::Base,
                                        Setting::RomSize,      Setting::Fill,
                                        Setting::RecordLength, Setting::Linear};

// The settings whose value differs from the default, in the order of kSettings.
std::vector<Setting> changedSettings(const ConversionSettings& settings);

// Whether a setting takes part in the conversion of a source of that format to that target: the
// readers' settings (all records, ROM size, fill) for text sources, the writers' (record length)
// for binary ones, the linear layout for Intel HEX output only, the base for every conversion.
bool settingApplies(Setting setting, SourceFormat source, Target target);

inline constexpr uint64_t k4GiB = uint64_t{1} << 32;
inline constexpr uint64_t k16MiB = uint64_t{1} << 24;
inline constexpr uint32_t kBaseStep = 0x10000;
inline constexpr uint32_t kMaxBase = 0xFFFF0000;
inline constexpr int kMaxHexRecordLength = 255;
inline constexpr int kMaxMotRecordLength = 250;

// The largest record length a writer of that target takes (0 for the Binary target).
int maxRecordLength(Target target);
// The largest ROM size that the reader of a source of that format takes from the base: up to the
// top of 4 GiB, and 16 MiB at most for Motorola S.
uint64_t romSizeRoom(SourceFormat source, uint32_t base);

// Whether the setting's value fits the conversion; the values a parse below accepts may still be
// too large for one format: a record length above 250 for Motorola S, a ROM size that reaches
// past the reader's address space (16 MiB for Motorola S, the top of 4 GiB from the base for
// Intel HEX). The command line refuses such a value as a usage error; the converters, which the
// window runs with any value, end the run with their own box.
bool settingFits(Setting setting, const ConversionSettings& settings, SourceFormat source,
                 Target target);

// Reading the values as the user types them. A number is decimal digits or "0x" (or "0X") and
// hexadecimal digits, with no sign and no blanks around it.
enum class ValueError { None, Malformed, OutOfRange, NotAligned };

ValueError parseNumber(std::string_view text, uint64_t& value);
// A multiple of 0x10000 up to 0xFFFF0000.
ValueError parseBase(std::string_view text, uint32_t& base);
// A number with an optional K or M (1024-based, either case): 32K, 2M, 0x8000; 1 up to 4 GiB.
ValueError parseRomSize(std::string_view text, uint64_t& size);
// 0 to 255.
ValueError parseFill(std::string_view text, uint8_t& fill);
// 1 to 255 (Motorola S takes up to 250, which settingFits tells).
ValueError parseRecordLength(std::string_view text, int& length);

// The values as text, in the form the parse reads back: "0x08000000", "32K" (or "2M", or the
// decimal bytes when no unit divides the size; "" for automatic), "0xFF", "32".
std::string baseText(uint32_t base);
std::string romSizeText(uint64_t size);
std::string fillText(uint8_t fill);

}  // namespace zam
