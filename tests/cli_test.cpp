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
  // Wait until the run has opened its temporary output (unnamed where the system allows, so
  // seen among the process's open files), then press Ctrl+C.
  const std::string folder = fs::current_path().string() + "/";
  auto started = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::string target = fs::read_symlink(e.path(), ec).string();
      if (target.rfind(folder + ".~big.hex.", 0) == 0 ||
          (target.rfind(folder, 0) == 0 && target.find(" (deleted)") != std::string::npos))
        return true;
    }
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
