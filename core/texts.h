#pragma once

// Every text that a run shows, in one place. Lines of a box are joined by "\r".
namespace zam::text {

inline constexpr char kTitleError[] = "Error";
inline constexpr char kTitleFinish[] = "Finish!!";
inline constexpr char kTitleCanceled[] = "Canceled";

inline constexpr char kNoInput[] = "入力ファイルがありません";
inline constexpr char kCanceled[] = "変換中止します．";
inline constexpr char kElapsed[] = "経過時間 ";
inline constexpr char kConvTime[] = "変換時間: ";
inline constexpr char kTotalSum[] = "トータルサム: ";
inline constexpr char kByte[] = "Byte";

inline constexpr char kCsumErr[] = "行目チェックサムエラーです．";
inline constexpr char kBadRecErr[] = "行目に不正な命令レコードがあります．";
inline constexpr char kAbort[] = "処理を中断します．";

// Missing end record: M1 when the source ends where a record should begin, M2 when it ends
// while looking for the next record's mark.
inline constexpr char kM1a[] = "にはエンドレコードがありません．";
inline constexpr char kM1b[] = "ファイルを正しく変換できません．";
inline constexpr char kM2a[] = "にエンドレコードがありません．";
inline constexpr char kM2b[] = "ファイルを変換できません．";
// Intel HEX reader: a data record that runs past the top of the 4 GiB address space.
inline constexpr char kBeyondTop[] = "行目のレコードが4Gのアドレス範囲を超えています．";

// Failures of the file system and of the names the user gave.
inline constexpr char kNoDestName[] = "変換後ファイル名が指定されていません．";
inline constexpr char kSameFile[] = "変換後ファイル名に変換するファイルが指定されています．";
inline constexpr char kOtherName[] = "別のファイル名を指定してください．";
inline constexpr char kCannotOpen[] = "を開けません．";
inline constexpr char kCannotCreate[] = "を作成できません．";
inline constexpr char kReadError[] = "の読み込み中にエラーが発生しました．";
inline constexpr char kWriteError[] = "の書き込み中にエラーが発生しました．";
inline constexpr char kCannotReplace[] = "を置き換えできません．";
inline constexpr char kTempError[] = "一時ファイルの処理中にエラーが発生しました．";
inline constexpr char kNameTooLong[] = "ファイル名が長すぎます．";
// A work file of the run: the folder first, the system's reason on the second line.
inline constexpr char kWorkCreate[] = "に一時ファイルを作成できません．";
inline constexpr char kWorkWrite[] = "の一時ファイルの書き込み中にエラーが発生しました．";
inline constexpr char kWorkRead[] = "の一時ファイルの読み込み中にエラーが発生しました．";
inline constexpr char kDestUnchanged[] = "変換後ファイルは変更されていません．";

// Intel HEX writer: sources beyond the format's 4 GiB reach.
inline constexpr char kHexTooBig[] = "のサイズが4Gを超えています．";
inline constexpr char kHexTooBig2[] = "ZAMは4Gを超えるIntel HEX変換に対応していません．";

// Motorola S writer: sources beyond a 24-bit address.
inline constexpr char kMotTooBig[] = "のサイズが16Mを超えています．";
inline constexpr char kMotTooBig2[] = "ZAMは16M以上のMotolora S変換に対応していません．";

// Motorola S reader: addresses beyond the 16 MiB space.
inline constexpr char kS3TooHigh[] = "行目のS3レコードに16Mを超えるアドレスが指定されています．";
inline constexpr char kPast16M[] = "行目のレコードが16Mのアドレス範囲を超えています．";
inline constexpr char kNo16M[] = "ZAMは16M以上のファイルを変換できません．";
inline constexpr char kNoMemory[] = "変換に必要なメモリを確保できません．";

// Summary first lines and size labels of the four converters.
inline constexpr char kBinToHexDone[] = "Bin to HEX 変換終了．";
inline constexpr char kHexToBinDone[] = "HEX to Bin 変換終了．";
inline constexpr char kBinToMotDone[] = "Bin to Mot 変換終了．";
inline constexpr char kMotToBinDone[] = "MOT to Bin 変換終了．";
inline constexpr char kDataSize[] = "データサイズ: ";
inline constexpr char kOutSize[] = "出力データサイズ: ";

}  // namespace zam::text
