#include "app/file_info.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/convert.h"
#include "core/crc32.h"

namespace zam {
namespace {

// What the records of a look hold, kept as far as zam info tells it: no data bytes, only their
// addresses and CRC-32, so that memory does not grow with the file. The records' bytes are
// gathered into a block before their CRC is taken: a long piece goes many times as fast as a
// record's few bytes.
class InfoSink final : public ImageSink {
 public:
  void data(uint64_t address, const uint8_t* bytes, size_t n) override {
    ranges.add(address, n);
    if (n > pending_.size() - held_) takeCrc();
    if (n >= pending_.size()) {
      crc_ = crc32Update(crc_, bytes, n);
      return;
    }
    std::memcpy(pending_.data() + held_, bytes, n);
    held_ += n;
  }
  uint32_t crc() {
    takeCrc();
    return crc_;
  }
  void records(unsigned type, uint64_t count) override {
    if (type < counts.size()) counts[type] += count;
  }
  void startAddress(uint32_t address) override { start = address; }
  void imageSize(uint64_t size) override { this->size = size; }

  RangeSet ranges;
  std::array<uint64_t, 10> counts{};
  std::optional<uint32_t> start;
  std::optional<uint64_t> size;

 private:
  void takeCrc() {
    crc_ = crc32Update(crc_, pending_.data(), held_);
    held_ = 0;
  }
  uint32_t crc_ = 0;
  std::vector<uint8_t> pending_ = std::vector<uint8_t>(64 * 1024);
  size_t held_ = 0;
};

std::string typeName(SourceFormat format, unsigned type) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format == SourceFormat::MotorolaS ? "S%u" : "%02X", type);
  return buf;
}

}  // namespace

FileInfo inspectFile(RunFrame& frame, const RunRequest& request, SourceFormat format,
                     std::optional<uint64_t> address) {
  RunRequest asked = request;
  asked.address = address;
  InfoSink sink;
  const RunOutcome outcome = look(frame, asked, format, sink);
  FileInfo info;
  info.format = format;
  for (unsigned t = 0; t < sink.counts.size(); ++t)
    if (sink.counts[t] != 0) info.records.emplace_back(typeName(format, t), sink.counts[t]);
  info.ranges = sink.ranges.ranges();
  info.startAddress = sink.start;
  frame.foldSum();
  const RunState& st = frame.state();
  info.sum = (static_cast<uint64_t>(st.sumHigh) << 24) + static_cast<uint64_t>(st.sumLow);
  info.crc32 = sink.crc();
  switch (outcome.kind) {
    case RunOutcome::Kind::Done:
      info.imageSize = sink.size;
      break;
    case RunOutcome::Kind::Canceled:
      info.failed = info.canceled = true;
      break;
    case RunOutcome::Kind::RecordError:
      info.errorRecord = st.recordNumber;
      [[fallthrough]];
    default:
      info.failed = true;
      info.errorMessage = outcome.message;
      break;
  }
  return info;
}

}  // namespace zam
