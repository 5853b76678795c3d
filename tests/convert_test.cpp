#include <gtest/gtest.h>

#include "support/files.h"
#include "support/run.h"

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

}  // namespace
}  // namespace zam
