#include "fuzz/targets.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/convert.h"
#include "app/file_info.h"
#include "core/detect.h"
#include "core/run_frame.h"
#include "fuzz/reference.h"
#include "support/files.h"
#include "support/recording_host.h"

namespace zam::fuzz {
namespace {
namespace fs = std::filesystem;

const char kEarlier[] = "an earlier file of the destination's name\r\n";
const char kDest[] = "out.bin";

// ---- scratch folders ----

fs::path& startFolder() {
  static fs::path p = fs::current_path();
  return p;
}

// One folder per process, on tmpfs where there is one, removed when the process ends normally
// (libFuzzer's own exit skips that; fuzz/run-fuzz.sh points ZAM_FUZZ_TMP into a folder that it
// removes itself). Each input gets a fresh folder inside it.
struct BaseFolder {
  fs::path path;
  ~BaseFolder() {
    std::error_code ec;
    fs::current_path(startFolder(), ec);
    fs::remove_all(path, ec);
  }
};

// The base folder once it has been made; empty before.
fs::path& madeBase() {
  static fs::path p;
  return p;
}

// Ends the process after a failed check or set-up step. abort() runs no destructors, so the
// scratch folders go here; libFuzzer writes the input's artifact relative to the start folder.
[[noreturn]] void stop() {
  std::error_code ec;
  fs::current_path(startFolder(), ec);
  if (!madeBase().empty()) fs::remove_all(madeBase(), ec);
  std::abort();
}

fs::path newFolder(const fs::path& parent, const char* prefix) {
  try {
    return test::makeFolder(parent, prefix);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zam fuzz: %s\n", e.what());
    stop();
  }
}

fs::path makeBaseFolder() {
  startFolder();  // constructed first, so that it outlives the base folder
  fs::path root;
  if (const char* env = std::getenv("ZAM_FUZZ_TMP"); env && *env) root = env;
#ifndef _WIN32
  else if (::access("/dev/shm", W_OK) == 0)
    root = "/dev/shm";
#endif
  else
    root = fs::temp_directory_path();
  madeBase() = newFolder(root, "zamfuzz-");
  return madeBase();
}

const fs::path& baseFolder() {
  static BaseFolder base{makeBaseFolder()};
  return base.path;
}

// The current directory for one input, and the work folder of its run.
class Scratch {
 public:
  Scratch() {
    path_ = newFolder(baseFolder(), "in-");
    fs::current_path(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::current_path(baseFolder(), ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

[[noreturn]] void violation(const char* target, const std::string& what) {
  std::fprintf(stderr, "zam fuzz %s: invariant violated: %s\n", target, what.c_str());
  stop();
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return "{" + out + "}";
}

// A small hash of the input that decides the run's variations (Cancel, earlier destination).
uint32_t hashOf(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// The failure box that the reference expects; empty when it expects success.
std::string expectedError(const Expected& x, const std::string& name) {
  std::string n = std::to_string(x.line);
  switch (x.outcome) {
    case Outcome::Ok:
      return "";
    case Outcome::EndMissingM1:
      return name + " にはエンドレコードがありません．\rファイルを正しく変換できません．";
    case Outcome::EndMissingM2:
      return name + " にエンドレコードがありません．\rファイルを変換できません．";
    case Outcome::Checksum:
      return name + " " + n + "行目チェックサムエラーです．\r処理を中断します．";
    case Outcome::BadRecord:
      return name + " " + n + "行目に不正な命令レコードがあります．\r処理を中断します．";
    case Outcome::S3TooHigh:
      return name + " " + n +
             "行目のS3レコードに16Mを超えるアドレスが指定されています．\r"
             "ZAMは16M以上のファイルを変換できません．";
    case Outcome::Past16M:
      return name + " " + n +
             "行目のレコードが16Mのアドレス範囲を超えています．\r"
             "ZAMは16M以上のファイルを変換できません．";
    case Outcome::BeyondTop:
      return name + " " + n +
             "行目のレコードが4Gのアドレス範囲を超えています．\r処理を中断します．";
    case Outcome::Damaged:
      return name + " " + n + "行目のレコードマークが壊れています．\r処理を中断します．";
  }
  return "";
}

// The summary's lines: first line, size, time, sum and, for a reader, the image's sum.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t cr = text.find('\r', from);
    out.push_back(text.substr(from, cr == std::string::npos ? std::string::npos : cr - from));
    if (cr == std::string::npos) return out;
    from = cr + 1;
  }
}

// The sum of the image's bytes. Left out of the coverage (with clang): it runs over images of a
// MiB, and its loop is no part of what the fuzzer explores.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
uint64_t
byteSum(const std::vector<uint8_t>& bytes) {
  uint64_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return sum;
}

std::string withoutCommas(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return s;
}

// The image that the reference expects: 0xFF, and every stored byte at its place.
std::vector<uint8_t> expectedImage(const Expected& want) {
  std::vector<uint8_t> image(want.length, 0xFF);
  for (const Stored& s : want.stored)
    for (size_t k = 0; k < s.bytes.size(); ++k) image[s.at + k] = s.bytes[k];
  return image;
}

// One text reader run on the input and the checks of its outcome.
void readerRun(const char* target, const uint8_t* data, size_t size, const char* sourceName,
               SourceKind kind, const Expected& want, const char* firstLine) {
  Scratch scratch;
  const uint32_t h = hashOf(data, size);
  const bool earlier = (h & 8) == 0;
  // Cancel is pressed inside one of the first pumps of every fourth input.
  const bool cancel = (h & 3) == 0;
  const int cancelAt = 1 + static_cast<int>((h >> 4) % 3);

  test::writeFile(sourceName, std::string(reinterpret_cast<const char*>(data), size));
  if (earlier) test::writeFile(kDest, kEarlier);

  test::RecordingHost host;
  RunFrame frame(host);
  RunRequest request;
  request.folder = scratch.path();
  request.source = sourceName;
  request.destination = kDest;
  request.target = Target::Binary;
  request.sourceKind = kind;
  frame.setClock([] { return 0.0; });
  if (cancel)
    host.onPump = [&](int pump) {
      if (pump == cancelAt) frame.cancel();
    };
  convert(frame, request);

  const auto boxes = host.messages();
  const RunEnding ending = frame.lastEnding();
  if (frame.running()) violation(target, "the run is still marked as running");
  if (boxes.size() != 1)
    violation(target, "expected exactly one ending box, saw " + std::to_string(boxes.size()));
  const test::HostCall& box = boxes[0];
  if (host.cancelEnabled || host.convertEnabled)
    violation(target, "a button is left enabled after the ending");

  std::vector<std::string> wantFiles = {kDest, sourceName};
  std::sort(wantFiles.begin(), wantFiles.end());
  if (ending != RunEnding::Succeeded && !earlier)
    wantFiles.erase(std::find(wantFiles.begin(), wantFiles.end(), kDest));
  const auto files = test::listFolder(".");
  if (files != wantFiles)
    violation(target, "the folder holds " + joined(files) + ", expected " + joined(wantFiles));
  const std::string source = test::readFile(sourceName);
  if (source.size() != size || (size > 0 && std::memcmp(source.data(), data, size) != 0))
    violation(target, "the source changed");

  switch (ending) {
    case RunEnding::Canceled:
      if (!cancel) violation(target, "cancelled without a Cancel");
      if (box.title != "Canceled" || box.icon != Icon::Information)
        violation(target, "the cancel box is " + box.title);
      break;
    case RunEnding::Failed: {
      if (box.title != "Error" || box.icon != Icon::Error)
        violation(target, "the failure box is titled " + box.title);
      std::string wanted = expectedError(want, sourceName);
      if (wanted.empty()) violation(target, "failed on a valid source: " + box.text);
      if (box.text != wanted)
        violation(target, "the failure box says \"" + box.text + "\", expected \"" + wanted + "\"");
      break;
    }
    case RunEnding::Succeeded: {
      if (want.outcome != Outcome::Ok)
        violation(target, "succeeded, expected \"" + expectedError(want, sourceName) + "\"");
      if (box.title != "Finish!!" || box.icon != Icon::Information)
        violation(target, "the summary box is titled " + box.title);
      const uint64_t length = fs::file_size(kDest);
      if (!isRomSize(length)) violation(target, "a destination of " + std::to_string(length));
      auto l = lines(box.text);
      if (l.size() != 5 || l[0] != firstLine) violation(target, "the summary reads " + box.text);
      const std::string sizeLine = "出力データサイズ: " + withoutCommas(std::to_string(length));
      if (withoutCommas(l[1]) != withoutCommas(sizeLine) + "Byte")
        violation(target, "the size line reads " + l[1] + " for " + std::to_string(length));
      char sum[32];
      std::snprintf(sum, sizeof sum, "トータルサム: %010llX",
                    static_cast<unsigned long long>(want.sum));
      if (l[3] != sum) violation(target, "the sum line reads " + l[3] + ", expected " + sum);
      // The image's sum, fill included, is that of the destination's bytes.
      char imageSum[96];
      std::snprintf(imageSum, sizeof imageSum, "イメージ全体のサム(空き領域を含む): %010llX",
                    static_cast<unsigned long long>(byteSum(test::readBytes(kDest))));
      if (l[4] != imageSum)
        violation(target, "the image sum line reads " + l[4] + ", expected " + imageSum);
      if (length != want.length)
        violation(target, "a destination of " + std::to_string(length) + ", expected " +
                              std::to_string(want.length));
      // Byte for byte the image that the records describe, later records over earlier ones.
      const std::vector<uint8_t> image = expectedImage(want);
      const std::vector<uint8_t> got = test::readBytes(kDest);
      if (got != image) {
        size_t at = 0;
        while (at < got.size() && got[at] == image[at]) ++at;
        violation(target, "the image differs from its records' first at " + std::to_string(at));
      }
      break;
    }
    default:
      violation(target, "the run ended without one of its endings");
  }
  if (ending != RunEnding::Succeeded && earlier && test::readFile(kDest) != kEarlier)
    violation(target, "the earlier destination changed");

  // A look at the same source (zam info) ends as the conversion did, with its box's text, and
  // after a success tells the image's size and the sum; it writes nothing.
  if (ending == RunEnding::Canceled) return;
  const auto before = test::listFolder(".");
  test::RecordingHost lookHost;
  RunFrame lookFrame(lookHost);
  const FileInfo info =
      inspectFile(lookFrame, request,
                  kind == SourceKind::IntelHex ? SourceFormat::IntelHex : SourceFormat::MotorolaS);
  if (!lookHost.messages().empty()) violation(target, "a look showed a box");
  if (test::listFolder(".") != before) violation(target, "a look changed the folder");
  if (ending == RunEnding::Failed && info.errorMessage != box.text)
    violation(target,
              "a look says \"" + info.errorMessage + "\", the conversion \"" + box.text + "\"");
  if (ending == RunEnding::Succeeded &&
      (info.failed || info.imageSize != fs::file_size(kDest) || info.sum != want.sum))
    violation(target, "a look differs from the conversion: " + info.errorMessage);
}

// One successful conversion that the round trip expects: its summary's size and sum.
// A reader's summary ends with the sum of the image it wrote (imageSum), a writer's does not (-1).
void convertOnce(const fs::path& folder, const char* source, const char* dest, Target target,
                 SourceKind kind, const char* firstLine, const char* sizeLabel, uint64_t size,
                 uint64_t sum, int64_t imageSum = -1) {
  test::RecordingHost host;
  RunFrame frame(host);
  RunRequest request;
  request.folder = folder;
  request.source = source;
  request.destination = dest;
  request.target = target;
  request.sourceKind = kind;
  frame.setClock([] { return 0.0; });
  convert(frame, request);
  const auto boxes = host.messages();
  const std::string what = std::string(source) + " to " + dest;
  if (boxes.size() != 1)
    violation("round_trip", what + ": " + std::to_string(boxes.size()) + " boxes, expected one");
  if (frame.lastEnding() != RunEnding::Succeeded || boxes[0].title != "Finish!!")
    violation("round_trip", what + " failed: " + boxes[0].text);
  const auto l = lines(boxes[0].text);
  char sumLine[32];
  std::snprintf(sumLine, sizeof sumLine, "トータルサム: %010llX",
                static_cast<unsigned long long>(sum));
  const std::string sizeLine =
      std::string(sizeLabel) + (size > 0 ? std::to_string(size) : "") + "Byte";
  std::string imageLine;
  if (imageSum >= 0) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%010llX", static_cast<unsigned long long>(imageSum));
    imageLine = std::string("イメージ全体のサム(空き領域を含む): ") + digits;
  }
  if (l.size() != (imageSum >= 0 ? 5u : 4u) || l[0] != firstLine ||
      withoutCommas(l[1]) != sizeLine || l[3] != sumLine || (imageSum >= 0 && l[4] != imageLine))
    violation("round_trip", what + ": the summary reads " + boxes[0].text + ", expected " +
                                sizeLine + ", " + sumLine + " and " + imageLine);
}

const char* formatName(SourceFormat f) {
  return f == SourceFormat::IntelHex    ? "Intel HEX"
         : f == SourceFormat::MotorolaS ? "Motorola S"
                                        : "binary";
}

}  // namespace

int hexToBinOne(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Expected want = referenceHex(data, size);
  // Bank files and destinations of many MiB would make an input slow, not more interesting:
  // images up to 9 MiB.
  if (want.reach >= 9 * 16) return 0;
  readerRun("hex_to_bin", data, size, "src.hex", SourceKind::IntelHex, want,
            "HEX to Bin 変換終了．");
  return 0;
}

int motToBinOne(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  readerRun("mot_to_bin", data, size, "src.mot", SourceKind::MotorolaS, referenceMot(data, size),
            "MOT to Bin 変換終了．");
  return 0;
}

int detectOne(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Scratch scratch;
  // Every fourth input lies behind zeros, which no scan stops at, up to a little beyond the
  // first block that the source slot reads, so that its hits and records fall on either side of
  // the block's end. The zeros are a hole of a sparse file where the system makes one.
  const uint32_t h = hashOf(data, size);
  const uint64_t at = (h & 3) == 0 ? SourceSlot::kBlockSize - 600 + (h >> 2) % 700 : 0;
  test::writeFile("src", std::string());
  std::error_code ec;
  fs::resize_file("src", at, ec);
  std::fstream f("src", std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  f.close();
  if (ec || !f) {
    std::fprintf(stderr, "zam fuzz: the source could not be written\n");
    stop();
  }
  Detection d = detectFormat("src");
  if (!d.readable) violation("detect", "a readable file was reported unreadable");
  if (d.tooBig) violation("detect", "a small file was reported too big");
  // Zeros are skipped by both scans, so the first-record rules give what they give the input
  // alone; they make no text, though.
  const DetectExpected want = referenceDetect(data, size, at > 0);
  if (d.format != want.format)
    violation("detect", std::string("detected ") + formatName(d.format) + ", expected " +
                            formatName(want.format));
  if (d.firstRecordFails != (want.failed != 0) ||
      (want.failed != 0 && (d.failedRecord != want.failed || d.failedType != want.badType)))
    violation("detect", "the first record's failure is " +
                            (d.firstRecordFails ? std::to_string(d.failedRecord) : "none") +
                            (d.failedType ? " (type)" : "") + ", expected " +
                            (want.failed ? std::to_string(want.failed) : "none") +
                            (want.badType ? " (type)" : ""));
  Detection gone = detectFormat("missing");
  if (gone.readable) violation("detect", "a missing file was reported readable");
  return 0;
}

int roundTripOne(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  // The first byte picks the writer and how long the image is; the next two give a length near
  // a ROM size, and the rest is the image, repeated to that length. Most inputs are the image
  // itself: a near-MiB round trip costs a hundred small ones.
  const uint8_t head = size > 0 ? data[0] : 0;
  const unsigned v = size > 2 ? data[1] | data[2] << 8 : 0;
  const size_t skip = std::min<size_t>(size, 3);
  const uint8_t* payload = data + skip;
  const size_t len = size - skip;
  const bool hex = (head & 1) == 0;
  size_t n;
  switch (head >> 1 & 15) {
    case 12:  // about 64 KiB
      n = 65536 - 64 + v % 128;
      break;
    case 13:  // about 128 or 256 KiB
      n = (size_t{131072} << (v % 2)) - 64 + (v >> 1) % 128;
      break;
    case 14:  // about 512 KiB
      n = 524288 - 64 + v % 128;
      break;
    case 15:  // about 1 MiB: from there on with linear address records and the work file
      n = 1048576 - 64 + v % 128;
      break;
    default:  // the rest of the input itself
      n = len;
  }
  std::vector<uint8_t> image(n, 0xFF);
  if (len > 0) {
    // Repeats the payload by doubling, without a loop over every byte.
    size_t filled = std::min(len, n);
    std::memcpy(image.data(), payload, filled);
    while (filled < n) {
      size_t more = std::min(filled, n - filled);
      std::memcpy(image.data() + filled, image.data(), more);
      filled += more;
    }
  }
  const uint64_t sum = byteSum(image);

  Scratch scratch;
  test::writeFile("src.bin", image);
  const char* mid = hex ? "mid.hex" : "mid.mot";
  convertOnce(scratch.path(), "src.bin", mid, hex ? Target::IntelHex : Target::MotorolaS,
              SourceKind::None, hex ? "Bin to HEX 変換終了．" : "Bin to Mot 変換終了．",
              "データサイズ: ", n, sum);
  // What the writer wrote reads in the reference reader as the image's bytes. Only up to about
  // 64 KiB: beyond that the plain reader would cost more than both conversions.
  const uint64_t rom = romSizeOf(n);
  if (n <= 65536 + 64) {
    const std::string text = test::readFile(mid);
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const Expected x = hex ? referenceHex(t, text.size()) : referenceMot(t, text.size());
    if (x.outcome != Outcome::Ok || x.sum != sum)
      violation("round_trip", std::string("the reference reader does not read ") + mid +
                                  " back: " + expectedError(x, mid));
    if (x.length != rom)
      violation("round_trip", "the reference reader makes " + std::to_string(x.length) +
                                  " bytes of " + mid + ", expected " + std::to_string(rom));
  }

  convertOnce(scratch.path(), mid, "back.bin", Target::Binary,
              hex ? SourceKind::IntelHex : SourceKind::MotorolaS,
              hex ? "HEX to Bin 変換終了．" : "MOT to Bin 変換終了．", "出力データサイズ: ", rom,
              sum, static_cast<int64_t>(sum + 0xFF * (rom - n)));
  image.resize(rom, 0xFF);
  const std::vector<uint8_t> back = test::readBytes("back.bin");
  if (back != image) {
    size_t at = 0;
    while (at < back.size() && at < image.size() && back[at] == image[at]) ++at;
    violation("round_trip", "an image of " + std::to_string(n) + " bytes came back as " +
                                std::to_string(back.size()) + " bytes, first different at " +
                                std::to_string(at));
  }
  std::vector<std::string> want = {"back.bin", mid, "src.bin"};
  std::sort(want.begin(), want.end());
  const auto files = test::listFolder(".");
  if (files != want)
    violation("round_trip", "the folder holds " + joined(files) + ", expected " + joined(want));
  return 0;
}

TargetFn findTarget(const std::string& name) {
  if (name == "round_trip") return roundTripOne;
  if (name == "hex_to_bin") return hexToBinOne;
  if (name == "mot_to_bin") return motToBinOne;
  if (name == "detect") return detectOne;
  return nullptr;
}

}  // namespace zam::fuzz
