#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/files.h"

namespace zam {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

Result zam(std::vector<std::string> args) {
  args.insert(args.begin(), ZAM_CLI);
  int status = test::runProgram(args, "stdout.txt", "stderr.txt");
  Result r{status, test::readFile("stdout.txt"), test::readFile("stderr.txt")};
  fs::remove("stdout.txt");
  fs::remove("stderr.txt");
  return r;
}

TEST(Cli, VersionAndUsage) {
  test::TempFolder dir;
  EXPECT_EQ(zam({"--version"}).out, "zam 0.72.0\n");
  EXPECT_EQ(zam({"--help"}).status, 0);
  const std::vector<std::vector<std::string>> usage = {{},          {"-t"},     {"-t", "elf", "x"},
                                                       {"-x", "x"}, {"a", "b"}, {"-o"}};
  for (const auto& args : usage) {
    Result r = zam(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: zam"), std::string::npos);
  }
}

TEST(Cli, ConvertsBesideTheSourceByDefault) {
  test::TempFolder dir;
  fs::create_directory("roms");
  test::writeFile("roms/ROM.V1.BIN", std::string("\x01\x02", 2));
  Result r = zam({"roms/ROM.V1.BIN"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Bin to HEX 変換終了．\nデータサイズ: 2Byte\n変換時間: 0:00:00\nトータルサム: "
            "0000000003\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::readFile("roms/ROM.hex"),
            ":020000020000FC\r\n:020000000102FB\r\n:00000001FF\r\n");
  // -o is taken relative to the shell's folder.
  EXPECT_EQ(zam({"-q", "-o", "here.hex", "roms/ROM.V1.BIN"}).status, 0);
  EXPECT_TRUE(fs::exists("here.hex"));
}

TEST(Cli, TargetsMustFitTheSource) {
  test::TempFolder dir;
  test::writeFile("a.hex", ":00000001FF\r\n");
  test::writeFile("b.bin", "\x01");
  Result r = zam({"-t", "mot", "a.hex"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not offered for an Intel HEX source"), std::string::npos);
  EXPECT_EQ(zam({"-t", "bin", "b.bin"}).status, 2);
  EXPECT_FALSE(fs::exists("a.bin"));
}

TEST(Cli, FailuresGoToStandardErrorWithStatus1) {
  test::TempFolder dir;
  Result missing = zam({"nothing.bin"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "入力ファイルがありません\n");
  test::writeFile("a.bin", "\x01");
  Result r = zam({"-o", "no/such/dir/a.hex", "a.bin"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "a.hex を作成できません．\n処理を中断します．\n");
  EXPECT_EQ(r.out, "");
}

// A sparse file of the given length that begins with text.
void sparseFile(const char* name, uint64_t length, const std::string& text = "") {
  int fd = ::open(name, O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
  ::close(fd);
}

// A binary source above 4 GiB fits no target: refused by its size before it is read through,
// whatever target is asked for, and nothing is created. A text source of that size converts.
TEST(Cli, RefusesABinarySourceAboveFourGiBBeforeReadingIt) {
  test::TempFolder dir;
  const uint64_t kLength = (uint64_t{1} << 32) + 1;
  sparseFile("big.bin", kLength);
  test::writeFile("big.hex", "earlier");
  const std::vector<std::vector<std::string>> runs = {
      {"big.bin"}, {"-t", "hex", "big.bin"}, {"-t", "mot", "big.bin"}, {"-t", "bin", "big.bin"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.size() > 1 ? args[1] : "default");
    Result r = zam(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "big.binのサイズが4Gを超えています．\n"
              "ZAMは4Gを超えるIntel HEX変換に対応していません．\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::listFolder("."), (std::vector<std::string>{"big.bin", "big.hex"}));
    EXPECT_EQ(test::readFile("big.hex"), "earlier");
  }
  sparseFile("text.hex", kLength, ":00000001FF\r\n");
  Result r = zam({"-q", "text.hex"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::readFile("text.bin"), std::string(65536, '\xff'));
}

// Ctrl+C cancels at the next poll point: status 130, the cancel box's lines, no destination.
TEST(Cli, InterruptCancelsTheRun) {
  test::TempFolder dir;
  {
    // A large sparse source whose first byte ends the detection's scans at once.
    int fd = ::open("big.bin", O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(::write(fd, "0", 1), 1);
    ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
    ::close(fd);
  }
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    execl(ZAM_CLI, ZAM_CLI, "-q", "big.bin", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the run has created its temporary output, then press Ctrl+C.
  auto started = [] {
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename().string().rfind(".~big.hex.", 0) == 0) return true;
    return false;
  };
  for (int i = 0; i < 3000 && !started(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(test::readFile("stdout.txt").rfind("変換中止します．\n経過時間 ", 0), 0u);
  EXPECT_EQ(test::listFolder("."), (std::vector<std::string>{"big.bin", "stdout.txt"}));
}

}  // namespace
}  // namespace zam
