#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/language.h"

// Every text that a run shows, in one place: a catalog of each text's Japanese and English form.
// Lines of a box are joined by "\r".
//
// A text is used by its name, text::kNoInputFile, as a `const char*` in the language of the
// process. The host chooses that language once at start-up (setLanguage); until then, and in every
// test that does not choose, the texts are Japanese.
//
// Adding a text is one entry in ZAM_TEXTS below, a line ending in a backslash like the others
// (clang-format wraps a long one onto a second line):
//     X(kName, "日本語の文です．", "The English sentence.")
// after which text::kName is usable everywhere. The English form gives the same facts in the same
// order as the Japanese (name, record number, what is wrong, what happens next), keeps the blanks
// where the pieces of a message are joined, and holds no Japanese character; a test checks every
// entry. Anything that keeps a text from before start-up (a converter's static ConverterParams)
// keeps its address, &text::kName, and reads it when it is shown.
//
// The window's own texts (its controls, menus and dialogs) are a second catalog of the same form
// (ZAM_CATALOG below), window/texts.h; the programs without a window do not carry them.
#define ZAM_TEXTS(X)                                                                               \
  X(kTitleError, "Error", "Error")                                                                 \
  X(kTitleFinish, "Finish!!", "Finished")                                                          \
  X(kTitleCanceled, "Canceled", "Canceled")                                                        \
                                                                                                   \
  X(kNoInputFile, "入力ファイルがありません", "The source file does not exist.")                   \
  X(kConversionCanceled, "変換中止します．", "Conversion canceled.")                               \
  X(kElapsedTime, "経過時間 ", "Elapsed time: ")                                                   \
  X(kConversionTime, "変換時間: ", "Conversion time: ")                                            \
  X(kTotalSum, "トータルサム: ", "Sum of the data bytes: ")                                        \
  /* A reader's second sum: every byte of the image written, the fill included. */                 \
  X(kImageSum, "イメージ全体のサム(空き領域を含む): ", "Sum of the whole image (fill included): ") \
  X(kByte, "Byte", " bytes")                                                                       \
  /* The size of an empty result: the grouped format shows nothing for 0 in Japanese. */           \
  X(kZeroSize, "", "0")                                                                            \
                                                                                                   \
  /* Record errors: name, " ", kRecord, the record's number, then the error. */                    \
  X(kRecord, "", "record ")                                                                        \
  X(kChecksumError, "行目チェックサムエラーです．", ": checksum error.")                           \
  X(kBadRecordType, "行目に不正な命令レコードがあります．", ": invalid record type.")              \
  X(kAbort, "処理を中断します．", "Conversion aborted.")                                           \
  /* A record type that a setting reads, refused without it: the records ({1}) and the setting  */ \
  /* as the host names it ({2}), on a line of their own after the error. */                        \
  X(kReadWith, "{1}は{2}で読み込めます．", "{1} are read with {2}.")                               \
  X(kStartSegmentRecords, "タイプ03のレコード(開始アドレス)", "Type 03 records (start addresses)") \
  X(kStartLinearRecords, "タイプ05のレコード(開始アドレス)", "Type 05 records (start addresses)")  \
  X(kS5Records, "S5レコード(レコード数)", "S5 records (record counts)")                            \
  X(kS6Records, "S6レコード(レコード数)", "S6 records (record counts)")                            \
  /* After a reader's summary, when its lowest data address ({1}) lies 1 MiB or more above an */   \
  /* image from address 0: the base setting as the host names it ({2}) and the base ({3}). */      \
  X(kDataBeginAt,                                                                                  \
    "データは{1}から始まります．{2}に{3}を指定すると，イメージは{3}から始まります．",              \
    "The data begin at {1}: set {2} to {3} to start the image at {3}.")                            \
  /* A line that is a record but for its damaged mark: the record it stands for. */                \
  X(kDamagedMark, "行目のレコードマークが壊れています．", ": the record mark is damaged.")         \
                                                                                                   \
  /* Missing end record: the first pair when the source ends where a record should begin, */       \
  /* the second when it ends while looking for the next record's mark. Each follows the name */    \
  /* and a blank. */                                                                               \
  X(kHasNoEndRecord, "にはエンドレコードがありません．", "has no end record.")                     \
  X(kCannotConvertCorrectly, "ファイルを正しく変換できません．",                                   \
    "The file cannot be converted correctly.")                                                     \
  X(kNoEndRecord, "にエンドレコードがありません．", "has no end record.")                          \
  X(kCannotConvert, "ファイルを変換できません．", "The file cannot be converted.")                 \
  /* Both readers: a data record that runs past the top of the 4 GiB address space. */             \
  X(kBeyond4G, "行目のレコードが4Gのアドレス範囲を超えています．",                                 \
    ": the record goes beyond the 4 GB address range.")                                            \
                                                                                                   \
  /* Failures of the file system and of the names the user gave; most follow a name and a */       \
  /* blank. */                                                                                     \
  X(kNoDestinationName, "変換後ファイル名が指定されていません．",                                  \
    "No destination file name is given.")                                                          \
  X(kDestinationIsSource, "変換後ファイル名に変換するファイルが指定されています．",                \
    "The destination is the file to convert.")                                                     \
  X(kChooseAnotherName, "別のファイル名を指定してください．", "Please choose another file name.")  \
  X(kCannotOpen, "を開けません．", "cannot be opened.")                                            \
  X(kIsAFolder, "はフォルダです．", "is a folder.")                                                \
  X(kCannotCreate, "を作成できません．", "cannot be created.")                                     \
  X(kReadError, "の読み込み中にエラーが発生しました．", "could not be read.")                      \
  X(kWriteError, "の書き込み中にエラーが発生しました．", "could not be written.")                  \
  X(kCannotReplace, "を置き換えできません．", "cannot be replaced.")                               \
  X(kTemporaryFileError, "一時ファイルの処理中にエラーが発生しました．",                           \
    "An error occurred while handling a temporary file.")                                          \
  X(kNameTooLong, "ファイル名が長すぎます．", "The file name is too long.")                        \
  /* A work file of the run: its folder, a blank and one of these; the system's reason on the */   \
  /* second line. */                                                                               \
  X(kWorkCreate, "に一時ファイルを作成できません．", "cannot hold a temporary file.")              \
  X(kWorkWrite, "の一時ファイルの書き込み中にエラーが発生しました．",                              \
    "holds a temporary file that could not be written.")                                           \
  X(kWorkRead, "の一時ファイルの読み込み中にエラーが発生しました．",                               \
    "holds a temporary file that could not be read back.")                                         \
  X(kDestUnchanged, "変換後ファイルは変更されていません．", "The destination file is unchanged.")  \
                                                                                                   \
  /* Intel HEX writer: sources beyond the format's 4 GiB reach. kLargerThan4G follows the name */  \
  /* directly. */                                                                                  \
  X(kLargerThan4G, "のサイズが4Gを超えています．", " is larger than 4 GB.")                        \
  X(kNoHexBeyond4G, "ZAMは4Gを超えるIntel HEX変換に対応していません．",                            \
    "ZAM cannot convert more than 4 GB to Intel HEX.")                                             \
                                                                                                   \
  /* Motorola S writer: sources beyond a 24-bit address. kLargerThan16M follows the name directly. \
   */                                                                                              \
  X(kLargerThan16M, "のサイズが16Mを超えています．", " is larger than 16 MB.")                     \
  X(kNoMotFrom16M, "ZAMは16M以上のMotolora S変換に対応していません．",                             \
    "ZAM cannot convert 16 MB or more to Motorola S.")                                             \
                                                                                                   \
  /* Motorola S reader: addresses beyond the 16 MiB space. */                                      \
  X(kS3Beyond16M, "行目のS3レコードに16Mを超えるアドレスが指定されています．",                     \
    ": the S3 record gives an address beyond 16 MB.")                                              \
  X(kBeyond16M, "行目のレコードが16Mのアドレス範囲を超えています．",                               \
    ": the record goes beyond the 16 MB address range.")                                           \
  X(kNoFilesFrom16M, "ZAMは16M以上のファイルを変換できません．",                                   \
    "ZAM cannot convert files of 16 MB or more.")                                                  \
  /* Both readers: a data record outside the image that the base and the ROM size give. */         \
  X(kBelowBase, "行目のレコードがベースアドレスより下にあります．",                                \
    ": the record lies below the base address.")                                                   \
  X(kPastRomSize, "行目のレコードがROMサイズを超えています．",                                     \
    ": the record goes beyond the ROM size.")                                                      \
  /* Motorola S reader: an S5 or S6 record whose count is not the number of data records. */       \
  X(kCountMismatch, "行目のレコード数がそれまでのデータレコード数と一致しません．",                \
    ": the record count does not match the number of data records before it.")                     \
  /* Both readers: a ROM size past what the reader's space holds from the base (the window */      \
  /* takes any size up to 4 GiB). The size, then the first line; the second line gives the */      \
  /* largest size, then kRomSizeAtMost. */                                                         \
  X(kRomSizeTooLarge, "のROMサイズは変換できる範囲を超えています．",                               \
    " is too large a ROM size for this conversion.")                                               \
  X(kRomSizeAtMost, "以下のROMサイズを指定してください．",                                         \
    " is the largest ROM size this conversion takes.")                                             \
  X(kNoMemory, "変換に必要なメモリを確保できません．", "Not enough memory for the conversion.")    \
                                                                                                   \
  /* Both writers: a source that, placed at the base address, reaches past the top of 4 GiB: */    \
  /* the name, kAtBaseAddress, the base address (0x08000000), kGoesBeyond4G; then the writer's     \
   * second */                                                                                     \
  /* line (kNoHexBeyond4G for Intel HEX). */                                                       \
  X(kAtBaseAddress, "をベースアドレス(", " placed at the base address (")                          \
  X(kGoesBeyond4G, ")に置くと4Gのアドレス範囲を超えます．",                                        \
    ") goes beyond the 4 GB address range.")                                                       \
  X(kNoMotBeyond4G, "ZAMは4Gを超えるMotorola S変換に対応していません．",                           \
    "ZAM cannot convert more than 4 GB to Motorola S.")                                            \
  /* Both writers: a record length the format cannot hold. The length, then the first line; */     \
  /* the second line gives the range. */                                                           \
  X(kHexRecordLength, "バイトのレコード長はIntel HEX変換に使用できません．",                       \
    " bytes per record cannot be used for Intel HEX.")                                             \
  X(kHexRecordLengths, "レコード長は1～255バイトで指定してください．",                             \
    "Please give a record length of 1 to 255 bytes.")                                              \
  X(kMotRecordLength, "バイトのレコード長はMotorola S変換に使用できません．",                      \
    " bytes per record cannot be used for Motorola S.")                                            \
  X(kMotRecordLengths, "レコード長は1～250バイトで指定してください．",                             \
    "Please give a record length of 1 to 250 bytes.")                                              \
                                                                                                   \
  /* Summary first lines and size labels of the four converters. */                                \
  X(kBinToHexDone, "Bin to HEX 変換終了．", "Binary to Intel HEX conversion finished.")            \
  X(kHexToBinDone, "HEX to Bin 変換終了．", "Intel HEX to binary conversion finished.")            \
  X(kBinToMotDone, "Bin to Mot 変換終了．", "Binary to Motorola S conversion finished.")           \
  X(kMotToBinDone, "MOT to Bin 変換終了．", "Motorola S to binary conversion finished.")           \
  X(kDataSize, "データサイズ: ", "Data size: ")                                                    \
  /* zam, after its summary: the file it wrote, as its command line named it. */                   \
  X(kWrittenTo, "変換後ファイル: ", "Written to: ")                                                \
  X(kOutputDataSize, "出力データサイズ: ", "Output data size: ")                                   \
  /* An image run's line for each of its outputs (the chips of a ROM set): the name, kOutputIs, */ \
  /* the size, kByte, kOutputSumIs and the output's byte sum. */                                   \
  X(kOutputIs, ": ", ": ")                                                                         \
  X(kOutputSumIs, " サム: ", ", sum ")                                                             \
  /* Several sources into one image: two that write different bytes to one address. The */         \
  /* second line: kAtAddress, the address, ": ", each name with its byte. */                       \
  X(kWriteDifferentBytes, "2つのソースが同じアドレスに異なる値を書き込んでいます．",               \
    "Two sources write different bytes to the same address.")                                      \
  X(kAtAddress, "アドレス ", "Address ")                                                           \
  /* A binary source placed outside the image: its name and address, then one of these. */         \
  X(kLiesBelowBase, "はベースアドレスより下にあります．", " lies below the base address.")         \
  X(kGoesPastRomSize, "はROMサイズを超えています．", " goes beyond the ROM size.")                 \
  /* The chips of a ROM set to be joined: the chip that differs, its size, kChipSizeDiffers, */    \
  /* the first chip and its size. */                                                               \
  X(kChipSizeDiffers, "のサイズが次のチップと異なります: ", ": its size differs from that of ")    \
  X(kChipsOfOneSize, "ROMセットのチップは同じサイズにしてください．",                              \
    "The chips of a ROM set must be of one size.")                                                 \
  /* The first lines of an image run's summary. */                                                 \
  X(kBinToBinDone, "Bin to Bin 変換終了．", "Binary to binary conversion finished.")               \
  X(kMergeDone, "マージ終了．", "Merge finished.")                                                 \
  X(kJoinDone, "ROMセット結合終了．", "ROM set join finished.")

namespace zam::text {

// One text of a catalog, as the tests walk it.
struct Entry {
  const char* name;
  const char* japanese;
  const char* english;
};

// Points each of a catalog's `count` names (`current`) at its form in `language`.
void chooseForms(const Entry* catalog, const char** current, std::size_t count, Language language);

// A text whose form holds places for values, {1} to {9}, with the values put in; a place may come
// more than once, and the order of the places is each language's own.
std::string withValues(const char* form, std::initializer_list<std::string> values);

}  // namespace zam::text

// The parts of a catalog made from its list of texts (LIST(X), as ZAM_TEXTS below), in the
// namespace where it is expanded: kCatalog (every entry, in the list's order), kTextCount, and one
// name for each text, a `const char*` in the chosen language, Japanese before any choice.
#define ZAM_TEXT_ENTRY(name, japanese, english) {#name, japanese, english},
#define ZAM_TEXT_ID(name, japanese, english) name,
#define ZAM_TEXT_JAPANESE(name, japanese, english) japanese,
#define ZAM_TEXT_NAME(name, japanese, english) \
  inline const char* const& name = detail::current[detail::name];
#define ZAM_CATALOG(LIST)                                                         \
  inline constexpr ::zam::text::Entry kCatalog[] = {LIST(ZAM_TEXT_ENTRY)};        \
  inline constexpr std::size_t kTextCount = sizeof kCatalog / sizeof kCatalog[0]; \
  namespace detail {                                                              \
  enum Id : std::size_t { LIST(ZAM_TEXT_ID) };                                    \
  inline const char* current[kTextCount] = {LIST(ZAM_TEXT_JAPANESE)};             \
  }                                                                               \
  LIST(ZAM_TEXT_NAME)

namespace zam::text {

ZAM_CATALOG(ZAM_TEXTS)

// The box of a record error: "<name> <record number><what>", then the second line.
std::string recordErrorText(const std::string& name, int32_t record, const char* what,
                            const char* secondLine);

// Chooses the language of every text of this catalog; the host calls it once, before anything
// is shown.
void setLanguage(Language language);
Language language();

}  // namespace zam::text
