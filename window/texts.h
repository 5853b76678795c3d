#pragma once

#include "core/texts.h"

// The window's own texts: its controls, menus, hover texts, the About window and the settings
// dialog, in Japanese and English, in a catalog of the same form as the core's (core/texts.h).
// Every view takes its texts from here, so that a view holds no text of its own; the boxes of a
// run keep theirs in the core's catalog.
//
// A text is used by its name, window::text::kConvert, in the language that setLanguage below
// chose (Japanese until then). "&" marks a menu's or a field's access key; the English form has
// one too. The names say what the text says; a few keep the words users have always seen (the
// "②" of kToIntelHex, for one), which CONTRIBUTING.md lists.
#define ZAM_WINDOW_TEXTS(X)                                                                                                                     \
  X(kZamverter, "Zamverter", "Zamverter")                                                                                                       \
  X(kFileToConvert, "変換するファイル", "File to convert")                                                                                      \
  X(kDestinationFileName, "変換後ファイル名", "Destination file name")                                                                          \
  X(kFileMenu, "ファイル(&F)", "&File")                                                                                                         \
  X(kOpenItem, "開く(&O)", "&Open...")                                                                                                          \
  X(kExitItem, "終了(&X)", "E&xit")                                                                                                             \
  X(kSettingsItem, "設定(&S)...", "&Settings...")                                                                                               \
  X(kAboutItem, "Ver情報(&A)...", "&About...")                                                                                                  \
  /* The toolbar buttons' hover texts. */                                                                                                       \
  X(kOpen, "開く", "Open")                                                                                                                      \
  X(kExit, "終了", "Exit")                                                                                                                      \
  X(kConvert, "変換", "Convert")                                                                                                                \
  X(kCancelRun, "中止", "Cancel")                                                                                                               \
  /* The target options and their hover texts. */                                                                                               \
  X(kBinary, "Binary", "Binary")                                                                                                                \
  X(kIntelHex, "Intel HEX", "Intel HEX")                                                                                                        \
  X(kMotorolaS, "Motorola S", "Motorola S")                                                                                                     \
  X(kToBinary, "バイナリ－形式に変換します．", "Converts to a binary image.")                                                                   \
  X(kToIntelHex, "Intel HEX形式②変換します．4GByteまで変換可能です．",                                                                          \
    "Converts to Intel HEX (up to 4 GB).")                                                                                                      \
  X(kToMotorolaS, "Motorola S形式に変換します．16MBまで変換可能です．",                                                                         \
    "Converts to Motorola S (up to 16 MB).")                                                                                                    \
  /* Convert on a destination that exists: the question and its title. */                                                                       \
  X(kReplaceDestination, "{1} は既に存在します．\r置き換えますか？",                                                                            \
    "{1} already exists.\rDo you want to replace it?")                                                                                          \
  X(kConfirm, "確認", "Confirm")                                                                                                                \
  /* The Open dialog's first entry, showing every file. */                                                                                      \
  X(kAllFiles, "すべてのファイル形式 (*.*)", "All files (*.*)")                                                                                 \
  /* Its second entry, before the patterns it shows. */                                                                                         \
  X(kRomFiles, "ROMファイル", "ROM files")                                                                                                      \
                                                                                                                                                \
  /* The About window; the version line is kVersion and the version's numbers. */                                                               \
  X(kAboutZam, "ﾊﾞｰｼﾞｮﾝ情報 ZAM", "About ZAM")                                                                                                  \
  X(kVersion, "Version ", "Version ")                                                                                                           \
  X(kWhatZamDoes, "ROMライターに使用するソースファイルの形式を変更するソフトです．",                                                            \
    "Changes the format of the source files used with ROM writers.")                                                                            \
  X(kConvertibleFormats, "変換可能な形式: ", "Convertible formats: ")                                                                           \
  X(kFormatNames, "Binary, Intel HEX, Motorola S", "Binary, Intel HEX, Motorola S")                                                             \
  X(kDisclaimer,                                                                                                                                \
    "警告: ... このソフトは製作途上のβバージョンです．"                                                                   \
    "このソフトを使用して発生した損害について，作者はこれを保証しません．",                                                                     \
    "Warning: This software is a beta version under development. The author accepts no "                                                        \
    "liability for any damage caused by its use.")                                                                                              \
  X(kOk, "OK", "OK")                                                                                                                            \
                                                                                                                                                \
  /* The settings dialog: its fields, their hover texts and its buttons. */                                                                     \
  X(kSettings, "設定", "Settings")                                                                                                              \
  X(kReadAllRecordsItem, "開始アドレス・レコード数のレコードも読み込む(&A)",                                                                    \
    "Also read start &address and record count records")                                                                                        \
  X(kReadAllRecordsHint,                                                                                                                        \
    "Intel HEXのタイプ03・05レコードとMotorola SのS5・S6レコードも読み込みます．"                                       \
    "Binaryへの変換で使用します．",                                                                                                             \
    "Also reads Intel HEX type 03 and 05 records and Motorola S S5 and S6 records. Used when "                                                  \
    "converting to binary.")                                                                                                                    \
  X(kBaseAddressItem, "ベースアドレス(&B):", "&Base address:")                                                                                  \
  X(kBaseAddressHint,                                                                                                                           \
    "イメージの先頭バイトのアドレスです．0x10000の倍数で指定します．すべての変換で使用します．",                                                \
    "The address of the image's first byte, a multiple of 0x10000. Used by every conversion.")                                                  \
  X(kRomSizeItem, "ROMサイズ(&R):", "&ROM size:")                                                                                               \
  X(kRomSizeHint,                                                                                                                               \
    "Binaryに変換するときのイメージのサイズです．自動ではデータに合わせて64K，128K，256K，512K"               \
    "またはM単位のサイズにします．",                                                                                                            \
    "The size of the image when converting to binary. Automatic fits it to the data: 64 KB, "                                                   \
    "128 KB, 256 KB, 512 KB or a whole number of MB.")                                                                                          \
  X(kAutomatic, "自動", "Automatic")                                                                                                            \
  X(kFillItem, "空き領域の値(&F):", "&Fill byte:")                                                                                              \
  X(kFillHint, "Binaryに変換するとき，レコードで指定されないバイトに入れる値です．",                                                            \
    "The value of every byte that no record sets, when converting to binary.")                                                                  \
  X(kRecordLengthItem, "レコード長(&L):", "Record &length:")                                                                                    \
  X(kRecordLengthHint,                                                                                                                          \
    "Intel HEXとMotorola Sに変換するときの1レコードのデータバイト数です．"                                              \
    "Intel HEXは255まで，Motorola Sは250までです．",                                                                                            \
    "Data bytes per record when converting to Intel HEX and Motorola S: up to 255 for Intel "                                                   \
    "HEX, up to 250 for Motorola S.")                                                                                                           \
  /* After the record length in its field. */                                                                                                   \
  X(kBytesAfterLength, " バイト", " bytes")                                                                                                     \
  X(kLinearItem, "Intel HEXのアドレスを04レコードだけで指定する(&I)",                                                                           \
    "Set &Intel HEX addresses with type 04 records only")                                                                                       \
  X(kLinearHint,                                                                                                                                \
    "Intel HEXに変換するとき，64Kごとに04レコードを出力し，02レコードを使用しません．",                                                         \
    "When converting to Intel HEX, writes a type 04 record every 64 KB and no type 02 records.")                                                \
  /* The ROM set: the chips the image is split over, and the byte swap within each word. */                                                     \
  X(kRomSetItem, "ROMセット(&C):", "ROM set (&chips):")                                                                                         \
  X(kRomSetHint,                                                                                                                                \
    "イメージをバイト幅のチップに分けて書き込みます．チップkにはアドレスをチップ数で割った余りがk" \
    "のバイトが入ります．"                                                                                                            \
    "ファイル名は変換後ファイル名に-0，-1…を付けたものです．",                                                                                  \
    "Writes the image over byte-wide chips: chip k holds the bytes whose address modulo the "                                                   \
    "number of chips is k. "                                                                                                                    \
    "Their names are the destination's with -0, -1...")                                                                                         \
  X(kOneChip, "1チップ", "1 chip")                                                                                                              \
  X(kTwoChips, "2チップ (偶数・奇数)", "2 chips (even, odd)")                                                                                   \
  X(kFourChips, "4チップ", "4 chips")                                                                                                           \
  X(kByteSwapItem, "バイトスワップ(&W):", "Byte s&wap:")                                                                                        \
  X(kByteSwapHint, "16ビットまたは32ビットのワードごとにバイトの順序を入れ替えます．",                                                          \
    "Swaps the bytes within each 16- or 32-bit word.")                                                                                          \
  X(kNoSwap, "なし", "None")                                                                                                                    \
  X(kSwapTwo, "2バイト (16ビット)", "2 bytes (16-bit words)")                                                                                   \
  X(kSwapFour, "4バイト (32ビット)", "4 bytes (32-bit words)")                                                                                  \
  X(kRestoreDefaults, "既定値に戻す(&D)", "Restore &defaults")                                                                                  \
  X(kCancel, "キャンセル", "Cancel")                                                                                                            \
  /* The refusals of a typed value: the first line, then the range to give. */                                                                  \
  X(kBadBaseAddress, "ベースアドレスが正しくありません．", "The base address is not valid.")                                                    \
  X(kBaseAddressRange, "0x10000の倍数を0～0xFFFF0000の範囲で指定してください．",                                                                \
    "Please give a multiple of 0x10000 from 0 to 0xFFFF0000.")                                                                                  \
  X(kBadRomSize, "ROMサイズが正しくありません．", "The ROM size is not valid.")                                                                 \
  X(kRomSizeRange, "1～4096Mの範囲で指定してください (例: 32K，2M)．",                                                                          \
    "Please give 1 to 4096M (for example 32K, 2M).")                                                                                            \
  X(kBadFill, "空き領域の値が正しくありません．", "The fill byte is not valid.")                                                                \
  X(kFillRange, "0～0xFFの範囲で指定してください．", "Please give 0 to 0xFF.")                                                                  \
  X(kBadRecordLength, "レコード長が正しくありません．", "The record length is not valid.")                                                      \
  X(kRecordLengthRange, "Intel HEXは1～255，Motorola Sは1～250の範囲で指定してください．",                                                      \
    "Please give 1 to 255 for Intel HEX, 1 to 250 for Motorola S.")                                                                             \
                                                                                                                                                \
  /* The settings in force, in the toolbar: a short word for each setting, before its value or */                                               \
  /* alone where there is no room for the values. */                                                                                            \
  X(kAllRecordsShort, "全レコード", "All-records")                                                                                              \
  X(kBaseShort, "ベース", "Base=")                                                                                                              \
  X(kBaseShortAlone, "ベース", "Base")                                                                                                          \
  X(kRomShort, "ROM", "ROM=")                                                                                                                   \
  X(kRomShortAlone, "ROM", "ROM")                                                                                                               \
  X(kFillShort, "空き", "Fill=")                                                                                                                \
  X(kFillShortAlone, "空き", "Fill")                                                                                                            \
  X(kLengthShort, "長さ", "Length=")                                                                                                            \
  X(kLengthShortAlone, "長さ", "Length")                                                                                                        \
  X(kLinearShort, "04のみ", "Linear")                                                                                                           \
  X(kChipsShort, "ROMセット", "Chips=")                                                                                                         \
  X(kChipsShortAlone, "ROMセット", "Chips")                                                                                                     \
  X(kSwapShort, "スワップ", "Swap=")                                                                                                            \
  X(kSwapShortAlone, "スワップ", "Swap")                                                                                                        \
  /* Their hover text: the heading, then a line for each setting, most with its value. */                                                       \
  X(kSettingsHeading, "設定:", "Settings:")                                                                                                     \
  X(kReadAllRecords, "開始アドレス・レコード数のレコードも読み込む",                                                                            \
    "Also read start address and record count records")                                                                                         \
  X(kBaseAddressIs, "ベースアドレス: ", "Base address: ")                                                                                       \
  X(kRomSizeIs, "ROMサイズ: ", "ROM size: ")                                                                                                    \
  X(kFillIs, "空き領域の値: ", "Fill byte: ")                                                                                                   \
  X(kRecordLengthIs, "レコード長: ", "Record length: ")                                                                                         \
  X(kBytes, "バイト", " bytes")                                                                                                                 \
  X(kLinearAddresses, "Intel HEXのアドレスを04レコードだけで指定する",                                                                          \
    "Intel HEX addresses with type 04 records only")                                                                                            \
  X(kRomSetIs, "ROMセット: ", "ROM set: ")                                                                                                      \
  X(kChipsAfterCount, "チップ", " chips")                                                                                                       \
  X(kByteSwapIs, "バイトスワップ: ", "Byte swap: ")                                                                                             \
  X(kSwapWords, "バイト単位", "-byte words")                                                                                                    \
  /* The settings as the run's hints name them: the records that a setting reads, the base */                                                   \
  /* that starts the image at the data. */                                                                                                      \
  X(kAllRecordsSetting, "設定の「開始アドレス・レコード数のレコードも読み込む」",                                                               \
    "the setting \"Also read start address and record count records\"")                                                                         \
  X(kBaseSetting, "設定のベースアドレス", "the base address in the settings")

namespace zam::window::text {

ZAM_CATALOG(ZAM_WINDOW_TEXTS)

// Chooses the language of the window's texts and of the core's (the run's boxes) together; the
// program calls it once at start-up, before anything is shown.
void setLanguage(Language language);

}  // namespace zam::window::text
