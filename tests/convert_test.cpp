#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/ihex_run.h"
#include "support/run.h"
#include "support/srec_records.h"

namespace zam {
namespace {

using test::Harness;
using test::HostCall;

TEST(Convert, BinaryTargetWithoutATextKindRunsNothing) {
  test::TempFolder dir;
  Harness h(dir.path(), "a.bin", "a.hex", Target::Binary);
  h.convert();
  EXPECT_TRUE(h.host.messages().empty());
  EXPECT_TRUE(h.host.cancelEnabled);  // as step 1 left it
  EXPECT_FALSE(h.host.convertEnabled);
  EXPECT_EQ(h.host.count(HostCall::Pump), 1);
}

// One run at a time: a Convert from inside the run's pumps does nothing, and another target
// asked for during the run does not start a second converter when the first one returns.
TEST(Convert, OneRunAtATime) {
  test::TempFolder dir;
  test::writeFile(dir / "a.bin", test::randomBytes(3 * 65536, 2));
  Harness h(dir.path(), "a.bin", "a.hex", Target::IntelHex);
  RunRequest other = h.request;
  other.target = Target::MotorolaS;
  other.destination = "a.mot";
  h.host.onPump = [&](int i) {
    if (i == 0) return;  // Convert's own pump, before the run begins
    h.request.target = Target::MotorolaS;
    convert(h.frame, other);
  };
  h.convert();
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a.bin", "a.hex"}));
  ASSERT_EQ(h.host.messages().size(), 1u);
  EXPECT_EQ(h.host.messages()[0].title, "Finish!!");
  EXPECT_FALSE(h.frame.running());
}

// The run's files stay in the folder where it began, whatever folder the host's request names
// during it: in the pump right after the names (1) or at a poll point (3).
TEST(Convert, ChangingTheHostsFolderDuringARunMovesNothing) {
  for (int at : {1, 3}) {
    SCOPED_TRACE(at);
    test::TempFolder dir;
    std::filesystem::create_directory(dir / "elsewhere");
    test::writeFile(dir / "a.bin", test::randomBytes(5 * 65536, 3));
    Harness h(dir.path(), "a.bin", "a.hex", Target::IntelHex);
    h.host.onPump = [&](int i) {
      if (i == at) h.request.folder = dir / "elsewhere";
    };
    h.convert();
    EXPECT_EQ(h.frame.lastEnding(), RunEnding::Succeeded);
    EXPECT_EQ(test::listFolder(dir.path()),
              (std::vector<std::string>{"a.bin", "a.hex", "elsewhere"}));
    EXPECT_TRUE(test::listFolder(dir / "elsewhere").empty());
  }
}

// A cancel that comes after a run's last poll point, or in its last pump where nothing tests it
// any more, still ends the run as a cancel does, before the result replaces the destination: the
// cancel box, no summary, the earlier destination as it was and nothing of the run left.
TEST(Convert, ACancelAtTheEndIsHonouredBeforeTheDestinationIsReplaced) {
  const std::vector<uint8_t> image = test::randomBytes(3 * 65536 + 100, 4);
  std::string hex;
  for (size_t at = 0; at < image.size(); at += 32) {
    if (at % 65536 == 0) hex += test::ihexSegment(static_cast<uint16_t>(at / 65536 * 0x1000));
    hex += test::ihexRecord(0x00, static_cast<uint16_t>(at),
                            {image.begin() + static_cast<long>(at),
                             image.begin() + static_cast<long>(std::min(at + 32, image.size()))});
  }
  hex += test::kIhexEnd;
  // Below 16 MiB of Motorola S and 100 records or more, so that it has poll points.
  const std::vector<uint8_t> small(image.begin(), image.begin() + 8000);
  const struct {
    const char* name;
    Target target;
    SourceKind kind;
    std::string source;
  } converters[] = {
      {"BinToHex", Target::IntelHex, SourceKind::None, std::string(image.begin(), image.end())},
      {"BinToMot", Target::MotorolaS, SourceKind::None, std::string(image.begin(), image.end())},
      {"HexToBin", Target::Binary, SourceKind::IntelHex, hex},
      {"MotToBin", Target::Binary, SourceKind::MotorolaS, test::srecS2Image(small)},
  };
  for (const auto& c : converters) {
    int pumps = 0;
    {
      test::TempFolder dir;
      test::writeFile(dir / "src", c.source);
      Harness plain(dir.path(), "src", "dst", c.target, c.kind);
      ASSERT_EQ(plain.convert(), RunEnding::Succeeded) << c.name;
      pumps = plain.host.count(HostCall::Pump);
      EXPECT_EQ(plain.host.count(HostCall::DeliverCancel), 1) << c.name;
      // Past the last poll point, while the destination is completed, the host is asked once to
      // show the bar as it stands, and nothing else happens on the host until the end delivers
      // a waiting Cancel.
      const std::vector<HostCall>& calls = plain.host.calls;
      const auto shown = std::find_if(calls.begin(), calls.end(), [](const HostCall& call) {
        return call.kind == HostCall::ShowProgress;
      });
      ASSERT_NE(shown, calls.end()) << c.name;
      EXPECT_EQ(plain.host.count(HostCall::ShowProgress), 1) << c.name;
      ASSERT_NE(std::next(shown), calls.end());
      EXPECT_EQ(std::next(shown)->kind, HostCall::DeliverCancel) << c.name;
    }
    for (bool inLastPump : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inLastPump ? ", in the last pump" : ", at the end"));
      test::TempFolder dir;
      test::writeFile(dir / "src", c.source);
      test::writeFile(dir / "dst", "EARLIER");
      Harness h(dir.path(), "src", "dst", c.target, c.kind);
      if (inLastPump) {
        // The binary readers' summary pumps once more, after the destination was replaced.
        const int last = pumps - (c.kind == SourceKind::None ? 2 : 1);
        h.host.onPump = [&h, last](int i) {
          if (i == last) h.frame.cancel();
        };
      } else {
        h.host.onDeliverCancel = [&] { h.frame.cancel(); };
      }
      EXPECT_EQ(h.convert(), RunEnding::Canceled);
      EXPECT_EQ(h.onlyMessage(), "変換中止します．\r経過時間 0:00:00");
      EXPECT_EQ(h.host.messages().at(0).title, "Canceled");
      EXPECT_TRUE(test::readFile(dir / "dst") == "EARLIER");
      EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"dst", "src"}));
      EXPECT_FALSE(h.host.cancelEnabled);
      EXPECT_EQ(h.host.value, 0);
    }
  }
}

}  // namespace
}  // namespace zam
