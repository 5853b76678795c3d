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
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/convert.h"
#include "core/detect.h"
#include "core/run_frame.h"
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

fs::path newFolder(const fs::path& parent, const char* prefix) {
  try {
    return test::makeFolder(parent, prefix);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zam fuzz: %s\n", e.what());
    std::abort();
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
  return newFolder(root, "zamfuzz-");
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
  std::error_code ec;
  fs::current_path(startFolder(), ec);  // libFuzzer writes its artifact relative to it
  std::abort();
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

// ---- the reference readers ----

int nibble(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Plain byte-at-a-time reading of digit pairs; a pair cut off by the end is no pair.
struct Text {
  const uint8_t* p;
  const uint8_t* e;
  bool pair(unsigned& v) {
    if (e - p < 2) {
      p = e;
      return false;
    }
    int hi = nibble(p[0]), lo = nibble(p[1]);
    p += 2;
    if (hi < 0 || lo < 0) return false;
    v = static_cast<unsigned>(hi * 16 + lo);
    return true;
  }
  // The next mark: 0 found (consumed), 1 nothing left at all, 2 only other bytes left.
  int mark(uint8_t m) {
    if (p == e) return 1;
    const void* at = std::memchr(p, m, static_cast<size_t>(e - p));
    if (!at) return 2;
    p = static_cast<const uint8_t*>(at) + 1;
    return 0;
  }
};

enum class Outcome { Ok, EndMissingM1, EndMissingM2, Checksum, BadRecord, S3TooHigh, Past16M };

struct Expected {
  Outcome outcome = Outcome::Ok;
  int32_t line = 0;       // the record of a record error
  uint64_t sum = 0;       // data bytes of the records read, when Ok
  int maxLinearBank = 0;  // Intel HEX: the highest bank a type-04 record selects
  int carries = 0;        // Intel HEX: at most this many carries to a next segment
  uint64_t length = 0;    // Motorola S: the image's length when Ok
};

Expected failAt(Expected x, Outcome o) {
  x.outcome = o;
  return x;
}

// Intel HEX: records 00, 01, 02 and 04 up to the End Of File record, all bytes of a record from
// the count to the checksum adding up to 0; 02 and 04 carry two value bytes, 01 none, whatever
// their count says.
Expected referenceHex(const uint8_t* data, size_t size) {
  Expected x;
  Text t{data, data + size};
  uint32_t segOffset = 0;
  for (;;) {
    int m = t.mark(':');
    if (m == 1) return failAt(x, Outcome::EndMissingM1);
    if (m == 2) return failAt(x, Outcome::EndMissingM2);
    ++x.line;
    unsigned count, hi, lo, type;
    if (!t.pair(count) || !t.pair(hi) || !t.pair(lo) || !t.pair(type))
      return failAt(x, Outcome::Checksum);
    unsigned sum = count + hi + lo + type, check;
    if (type == 0x00) {
      uint64_t bytes = 0;
      for (unsigned k = 0; k < count; ++k) {
        unsigned b;
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
        bytes += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0) return failAt(x, Outcome::Checksum);
      x.sum += bytes;
      uint32_t start = hi * 256 + lo + segOffset;
      if (count > 0 && start + count > 0x10000) x.carries += 2;
    } else if (type == 0x02 || type == 0x04) {
      unsigned v1, v2;
      if (!t.pair(v1) || !t.pair(v2) || !t.pair(check) || (sum + v1 + v2 + check) % 256 != 0)
        return failAt(x, Outcome::Checksum);
      unsigned value = v1 * 256 + v2;
      if (type == 0x02)
        segOffset = value % 4096 * 16;
      else
        x.maxLinearBank = std::max(x.maxLinearBank, static_cast<int>(value / 16));
    } else if (type == 0x01) {
      if (!t.pair(check) || (sum + check) % 256 != 0) return failAt(x, Outcome::Checksum);
      return x;
    } else {
      return failAt(x, Outcome::BadRecord);
    }
  }
}

// Motorola S: S0 (checked only), S1-S3 data below 16 MiB, S7-S9 end; the bytes of a record from
// the count to the checksum add up to 0xFF. A data record's count covers at least its address
// and checksum.
Expected referenceMot(const uint8_t* data, size_t size) {
  Expected x;
  Text t{data, data + size};
  unsigned top = 0;
  for (;;) {
    int m = t.mark('S');
    if (m == 1) return failAt(x, Outcome::EndMissingM1);
    if (m == 2) return failAt(x, Outcome::EndMissingM2);
    ++x.line;
    if (t.p == t.e) return failAt(x, Outcome::Checksum);
    uint8_t type = *t.p++;
    if (type != '0' && !(type >= '1' && type <= '3') && !(type >= '7' && type <= '9'))
      return failAt(x, Outcome::BadRecord);
    unsigned count, check, b;
    if (!t.pair(count)) return failAt(x, Outcome::Checksum);
    unsigned sum = count;
    if (type >= '1' && type <= '3') {
      unsigned width = type - '0' + 1u;
      if (count < width + 1) return failAt(x, Outcome::BadRecord);
      unsigned n = count - width - 1;
      uint32_t address = 0;
      for (unsigned k = 0; k < width; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        if (type == '3' && k == 0 && b != 0) return failAt(x, Outcome::S3TooHigh);
        address = address << 8 | b;
        sum += b;
      }
      if (n > 0 && address + n - 1 >= (1u << 24)) return failAt(x, Outcome::Past16M);
      top = std::max(top, address >> 16);
      if (n > 0) top = std::max(top, (address + n - 1) >> 16);
      uint64_t bytes = 0;
      for (unsigned k = 0; k < n; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
        bytes += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
      x.sum += bytes;
    } else if (type == '0') {
      unsigned n = 2 + (count > 3 ? count - 3 : 0);  // the address and the text
      for (unsigned k = 0; k < n; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
    } else if (type >= '7' && type <= '9') {
      for (unsigned k = 0; k < 11u - (type - '0'); ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
      unsigned banks = top == 0   ? 1
                       : top == 1 ? 2
                       : top <= 3 ? 4
                       : top <= 7 ? 8
                                  : (top / 16 + 1) * 16;
      x.length = uint64_t{banks} * 65536;
      return x;
    }
  }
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
  }
  return "";
}

bool isRomSize(uint64_t n) {
  return n == 65536 || n == 131072 || n == 262144 || n == 524288 || (n > 0 && n % 1048576 == 0);
}

// The summary's lines: first line, size, time, sum.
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

std::string withoutCommas(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return s;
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

  test::RecordingHost host(scratch.path());
  RunFrame frame(host);
  host.source = sourceName;
  host.dest = kDest;
  host.selected = Target::Binary;
  frame.state().SourceKind = kind;
  frame.setClock([] { return 0.0; });
  if (cancel)
    host.onPump = [&](int pump) {
      if (pump == cancelAt) frame.Command3_Click();
    };
  Command5_Click(frame);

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
      if (l.size() != 4 || l[0] != firstLine) violation(target, "the summary reads " + box.text);
      const std::string sizeLine = "出力データサイズ: " + withoutCommas(std::to_string(length));
      if (withoutCommas(l[1]) != withoutCommas(sizeLine) + "Byte")
        violation(target, "the size line reads " + l[1] + " for " + std::to_string(length));
      char sum[32];
      std::snprintf(sum, sizeof sum, "トータルサム: %010llX",
                    static_cast<unsigned long long>(want.sum));
      if (l[3] != sum) violation(target, "the sum line reads " + l[3] + ", expected " + sum);
      if (want.length != 0 && length != want.length)
        violation(target, "a destination of " + std::to_string(length) + ", expected " +
                              std::to_string(want.length));
      if (want.length == 0) {
        // Intel HEX: the highest bank a type-04 record selects is there, and no more banks than
        // the carries can have added to it.
        const uint64_t mib = 1048576;
        if (want.maxLinearBank > 0 && length < uint64_t(want.maxLinearBank + 1) * mib)
          violation(target, "a destination of " + std::to_string(length) + " below bank " +
                                std::to_string(want.maxLinearBank));
        if (length > uint64_t(want.maxLinearBank + want.carries + 1) * mib)
          violation(target, "a destination of " + std::to_string(length) + " beyond its banks");
      }
      break;
    }
    default:
      violation(target, "the run ended without one of its endings");
  }
  if (ending != RunEnding::Succeeded && earlier && test::readFile(kDest) != kEarlier)
    violation(target, "the earlier destination changed");
}

// Detection by its rules, read plainly: the first byte in '0'..'F' must be ':' and the record
// behind it add up to 0; for Motorola S the first byte that is 'S' or in '0'..'F' must be 'S'
// and its record add up to 0xFF.
SourceFormat referenceDetect(const uint8_t* data, size_t size) {
  auto inRange = [](uint8_t c) { return c >= 0x30 && c <= 0x46; };
  bool hex = false, mot = false;
  {
    Text t{data, data + size};
    while (t.p < t.e && !inRange(*t.p)) ++t.p;
    if (t.p < t.e && *t.p == ':') {
      ++t.p;
      unsigned count, v, sum = 0;
      bool ok = t.pair(count);
      sum = count;
      for (unsigned k = 0; ok && k < count + 3; ++k) {
        ok = t.pair(v);
        sum += v;
      }
      hex = ok && t.pair(v) && (sum + v) % 256 == 0;
    }
  }
  {
    Text t{data, data + size};
    while (t.p < t.e && *t.p != 'S' && !inRange(*t.p)) ++t.p;
    if (t.p + 1 < t.e && *t.p == 'S') {
      uint8_t type = t.p[1];
      t.p += 2;
      int width = 0;
      if (type == '0' || type == '1' || type == '9') width = 2;
      if (type == '2' || type == '8') width = 3;
      if (type == '3' || type == '7') width = 4;
      unsigned count, v, sum = 0;
      if (width > 0 && t.pair(count)) {
        sum = count;
        // The count - 1 bytes that the count covers, but at least the address bytes that come
        // before the count-dependent part (all of the address but one byte).
        int rest = std::max(static_cast<int>(count) - 1, width - 1);
        bool ok = true;
        for (int k = 0; ok && k < rest; ++k) {
          ok = t.pair(v);
          sum += v;
        }
        mot = ok && t.pair(v) && (sum + v) % 256 == 0xFF;
      }
    }
  }
  return mot ? SourceFormat::MotorolaS : hex ? SourceFormat::IntelHex : SourceFormat::Binary;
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
  // Bank files and destinations of many MiB would make an input slow, not more interesting.
  if (want.maxLinearBank + want.carries > 8) return 0;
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
  test::writeFile("src", std::string(reinterpret_cast<const char*>(data), size));
  Detection d = detectFormat("src");
  if (!d.readable) violation("detect", "a readable file was reported unreadable");
  SourceFormat want = referenceDetect(data, size);
  if (d.format != want)
    violation("detect",
              std::string("detected ") + formatName(d.format) + ", expected " + formatName(want));
  Detection gone = detectFormat("missing");
  if (gone.readable) violation("detect", "a missing file was reported readable");
  return 0;
}

TargetFn findTarget(const std::string& name) {
  if (name == "hex_to_bin") return hexToBinOne;
  if (name == "mot_to_bin") return motToBinOne;
  if (name == "detect") return detectOne;
  return nullptr;
}

}  // namespace zam::fuzz
