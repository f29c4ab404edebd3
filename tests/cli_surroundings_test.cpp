// The program in hostile or unlucky surroundings: pipes and devices where
// files belong, output that cannot be written, inputs changed or writes killed
// half way, archives too full to write and names made to fool a terminal.
// Every case runs through a POSIX shell with FIFOs, devices, signals or
// permission bits, none of which Windows has; the Windows surroundings are
// tested in cli_windows_test.cpp.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A status of -1 means the shell did not exit normally. Standard output is not kept here: a test
// that needs it redirects it to a file in its command.
struct ShellResult {
  int status = -1;
  std::string err;
};

// Single quotes keep everything literal except a single quote itself, which has to close the
// string, be escaped outside it and open it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command line in dir, with $T standing for the trakker binary,
// and gives its exit status and standard error. A command that hangs is ended
// after 60 seconds and shows as status 124.
ShellResult shell(const TempDir& dir, const std::string& command) {
  // Two shells are at work. The outer one changes folder and opens the error file; the inner one
  // gets the whole command as a single quoted word, so its pipes, background jobs and redirections
  // all run under timeout, and $T is expanded there from the exported variable. The error file
  // also collects what the inner shell and its other commands print, so the commands must silence
  // helpers that may complain.
  const std::string script =
      "cd " + shellQuote(dir.path().string()) + " && export T=" + shellQuote(TRAKKER_BINARY) +
      " && timeout 60 sh -c " + shellQuote(command) + " 2> " + shellQuote(dir / ".stderr");
  const int status = std::system(script.c_str());
  ShellResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = readText(dir.path() / ".stderr");
  // The capture file lies in the folder the commands work on, so it is removed before the next
  // command or a folder check can see it.
  fs::remove(dir.path() / ".stderr");
  return result;
}

// The serial of 12 differs from the 7 that the import test writes, so a changed record can be told
// from an untouched one.
std::string smallRecord() {
  return makeFedata({.carId = "TEST", .serial = 12, .carName = "Test"});
}

TEST(Surroundings, PipesAndDevicesAreRefusedWhereFilesBelong) {
  TempDir dir;
  writeText(dir.path() / "car.viv", makeArchive({{"fedata.eng", smallRecord()}}));
  writeText(dir.path() / "new.bin", "new");
  writeText(dir.path() / "x.json", "{\"serial\": 1}");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir.path() / "cars/car00");
  fs::create_directories(dir.path() / "links/car00");
  ASSERT_EQ(::mkfifo((dir / "cars/car00/car.viv").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "links/car00/car.viv");

  struct Case {
    std::string command;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"$T viv ls /dev/zero", "open /dev/zero: not a regular file"},
      {"$T viv ls fifo", "open fifo: not a regular file"},
      {"$T viv read /dev/urandom x", "open /dev/urandom: not a regular file"},
      {"$T viv replace car.viv fedata.eng /dev/zero -o out.viv",
       "open /dev/zero: not a regular file"},
      {"$T viv add fifo x new.bin -o out.viv", "open fifo: not a regular file"},
      {"$T fedata show fifo", "open fifo: not a regular file"},
      {"$T fedata set /dev/zero serial 3 -o out.viv", "open /dev/zero: not a regular file"},
      {"$T fedata export -lang all fifo", "open fifo: not a regular file"},
      {"$T fedata import fifo x.json", "open fifo: not a regular file"},
      {"$T viv ls .", "open .: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ShellResult result = shell(dir, c.command);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
  }
  // The listing names the car that cannot be read and fails.
  for (const std::string cars : {"cars", "links"}) {
    const ShellResult result = shell(dir, "$T serials " + cars + " > /dev/null");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "warning: car00: open " + cars +
                  "/car00/car.viv: not a regular file\nerror: 1 car could not be read\n");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out.viv"));
}

TEST(Surroundings, ImportReadsJsonFromPipesUpToALimit) {
  TempDir dir;
  writeText(dir.path() / "car.fedata", smallRecord());
  ASSERT_EQ(::mkfifo((dir / "json").c_str(), 0600), 0);

  // The background printf blocks until the program opens the FIFO for reading, so neither side has
  // to start first. The final wait keeps the shell alive until the writer is done.
  ShellResult result = shell(
      dir, "printf '{\"serial\": 7}' > json & $T fedata import car.fedata json > /dev/null; wait");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The record started with serial 12, so a 7 in the export can only have come through the pipe.
  EXPECT_NE(runTrakker({"fedata", "export", dir / "car.fedata"}).out.find("\"serial\": \"7\""),
            std::string::npos);

  // Taken after the successful import, so the two refused ones below must leave the record with
  // serial 7 exactly as it is.
  const std::string before = readText(dir.path() / "car.fedata");
  // The device never ends and has no useful size to ask for, so the limit has to be applied while
  // reading.
  result = shell(dir, "$T fedata import car.fedata /dev/zero");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: read /dev/zero: input larger than 64 MiB\n");
  // 64 MiB is 67,108,864 bytes, so 70,000,000 is just over the limit. The program may stop reading
  // before head is done; head's own complaint about the closed pipe is thrown away so that it
  // cannot mix with the error text being compared.
  result = shell(dir, "(head -c 70000000 /dev/zero 2> /dev/null) | $T fedata import car.fedata");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: reading JSON from stdin: input larger than 64 MiB\n");
  EXPECT_EQ(readText(dir.path() / "car.fedata"), before);
}

TEST(Surroundings, OutputThatCannotBeWrittenFailsTheCommand) {
  TempDir dir;
  writeCarArchive(dir.path() / "cars/car00", {{"fedata.eng", smallRecord()}});
  // Opening /dev/full succeeds and every write to it fails for lack of space. Short output may sit
  // in a buffer until the end, so a command has to check its final flush as well to notice the
  // failure.
  for (const std::string command :
       {"$T help", "$T version", "$T serials -color never cars", "$T serials -json cars",
        "$T viv ls cars/car00/car.viv", "$T viv read cars/car00/car.viv fedata.eng",
        "$T fedata show cars/car00/car.viv", "$T fedata fields"}) {
    SCOPED_TRACE(command);
    const ShellResult result = shell(dir, command + " > /dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: write: no space left on device\n");
  }
}

// Waits until the process has the file mapped, as its memory map shows.
bool waitForMapping(pid_t pid, const std::string& name) {
  const std::string maps = "/proc/" + std::to_string(pid) + "/maps";
  // However slow the machine, the process gets there or ends first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(maps);
    std::string line;
    while (std::getline(in, line)) {
      if (line.ends_with("/" + name)) return true;
    }
    if (!in && !fs::exists(maps)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Waits until the process has a file open for writing in folder that has no
// name yet, as its descriptors show.
bool waitForUnnamedOutput(pid_t pid, const fs::path& folder) {
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  // However slow the machine, the process gets there or ends first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      const std::string target = fs::read_symlink(entry.path(), error).string();
      if (target.starts_with(folder.string() + "/#") && target.ends_with(" (deleted)")) return true;
    }
    if (error && !fs::exists(descriptors)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Death by a signal is reported as shells do it, so SIGKILL gives 128 + 9 = 137. Once this returns
// the process is gone, and the folder it worked in can be checked without a race.
int waitStatus(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A sparse archive of 64 entries "e00.bin" ... of entrySize bytes: little disk,
// many pages to copy.
void writeSparseArchive(const fs::path& path, std::uint32_t entrySize) {
  constexpr std::uint32_t kEntries = 64;
  const std::uint32_t kSize = entrySize;
  std::string directory;
  // An entry takes 16 bytes: four for the offset, four for the size, seven for the name and one
  // for the closing zero. With the 16-byte header the data starts at 16 + 64 * 16 = 1040.
  const std::uint32_t start = 16 + kEntries * (9 + 7);
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    char name[8];
    // A name such as e07.bin has seven characters and fills the buffer exactly with its zero.
    // Appending it stops at that zero, which is why the stored one is added separately.
    std::snprintf(name, sizeof name, "e%02u.bin", i);
    directory += be32(start + i * kSize) + be32(kSize) + name + std::string(1, '\0');
  }
  std::ofstream out(path, std::ios::binary);
  // These sums are 32-bit, so start + 64 * entrySize has to stay below 4 GiB. Entries of 4 MiB
  // give 268,436,496.
  out << "BIGF" << be32(start + kEntries * kSize) << be32(kEntries) << be32(start) << directory;
  out.close();
  // Growing the file leaves a hole that reads as zeros. The stream has to be closed first, so that
  // the directory is on file before the size is set.
  fs::resize_file(path, start + std::uint64_t{kEntries} * kSize);
}

TEST(Surroundings, AnInputShortenedWhileMappedEndsTheCommandCleanly) {
  TempDir dir;
  writeText(dir.path() / "new.bin", "new");
  // The shortening has to land while the archive is copied; a command that
  // finished first proves nothing, so it is tried again.
  bool caught = false;
  for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
    // Written anew each time, because the attempt before cut it to 100 bytes. Entries of 4 MiB
    // make a copy of about 256 MiB, long enough for the cut to land inside it.
    writeSparseArchive(dir.path() / "in.viv", 4 << 20);
    fs::remove(dir.path() / "out.viv");
    const pid_t pid = startTrakker(
        dir, {"viv", "replace", "in.viv", "e00.bin", "new.bin", "-o", "out.viv"}, dir / "err.txt");
    // Cutting the file before it is mapped would only hand the program a short archive, not one
    // that shrinks under it.
    ASSERT_TRUE(waitForMapping(pid, "in.viv"));
    // Header and directory fill 1040 bytes and so lie in the first page, which stays readable. The
    // pages behind it lose their file, and touching one raises SIGBUS, which the program has to
    // turn into an ordinary error.
    fs::resize_file(dir.path() / "in.viv", 100);
    const int status = waitStatus(pid);
    const std::string err = readText(dir.path() / "err.txt");
    // Shortened before its directory was read, the archive reads as another
    // one; that fails or succeeds as such and proves nothing either.
    if (status == 0 || err.find("file changed") == std::string::npos) {
      // Even an attempt that proves nothing must end well: with success, or with one error line
      // whose only line break is its last character.
      EXPECT_TRUE(status == 0 || (err.starts_with("error: ") && err.find('\n') == err.size() - 1))
          << err;
      continue;
    }
    caught = true;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "error: in.viv: file changed while it was being read\n");
    // err.txt comes from the test itself; out.viv and any partial copy must be missing.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"err.txt", "in.viv", "new.bin"}));
  }
  EXPECT_TRUE(caught);
}

// The names in folder that the program gives its temporary files.
std::vector<std::string> temporariesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : filesIn(folder)) {
    if (name.find(".tmp-") != std::string::npos ||
        name.find(".trakker-tmp-") != std::string::npos) {
      found.push_back(name);
    }
  }
  return found;
}

// A kill between naming a temporary and renaming it over its target can leave
// that one file; the next write of the same target removes it.
TEST(Surroundings, AKilledWriteLeavesTheTargetWholeAndItsTemporaryGoesNextTime) {
  TempDir dir;
  writeText(dir.path() / "new.bin", "new");
  constexpr std::uint32_t kEntrySize = 1 << 20;
  for (const int delayMs : {0, 2, 10, 40}) {
    SCOPED_TRACE(delayMs);
    writeSparseArchive(dir.path() / "in.viv", kEntrySize);
    const std::uintmax_t original = fs::file_size(dir.path() / "in.viv");
    const pid_t pid =
        startTrakker(dir, {"viv", "replace", "in.viv", "e00.bin", "new.bin"}, dir / "err.txt");
    ASSERT_TRUE(waitForUnnamedOutput(pid, dir.path()));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    waitStatus(pid);
    EXPECT_LE(temporariesIn(dir.path()).size(), 1u);
    // The archive is the old one or the new one, never anything between.
    const std::uintmax_t size = fs::file_size(dir.path() / "in.viv");
    EXPECT_TRUE(size == original || size == original - kEntrySize + 3) << size;
    ASSERT_EQ(runTrakker({"viv", "replace", "in.viv", "e00.bin", "new.bin"}, {}, dir.path()).status,
              0);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"err.txt", "in.viv", "new.bin"}));
  }
}

// A temporary of a write still in progress is another process's: it stays
// until that process is gone, while a left one of the same target goes.
TEST(Surroundings, OnlyTemporariesNoProcessHoldsAreRemoved) {
  TempDir dir;
  writeText(dir.path() / "in.viv", makeArchive({{"a.txt", "a"}}));
  writeText(dir.path() / "new.bin", "new");
  const fs::path left = dir.path() / ".in.viv.trakker-tmp-123";
  const fs::path held = dir.path() / ".in.viv.trakker-tmp-456";
  writeText(left, "left");
  writeText(held, "held");
  // A child holds the lock on one of them as a writer would, until it is ended.
  const std::string hold = "exec 3<" + shellQuote(held.string()) + " && flock 3 && exec sleep 60";
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::execl("/bin/sh", "sh", "-c", hold.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool locked = false;
  for (int attempt = 0; attempt < 5000 && !locked; ++attempt) {
    locked = std::system(("flock -n " + shellQuote(held.string()) + " true").c_str()) != 0;
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(locked);
  ASSERT_EQ(runTrakker({"viv", "replace", "in.viv", "a.txt", "new.bin"}, {}, dir.path()).status, 0);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(held));
  ::kill(holder, SIGKILL);
  waitStatus(holder);
}

// Files the program gave its temporaries are never taken as entries.
TEST(Surroundings, PackingSkipsTemporaryFiles) {
  TempDir dir;
  const std::string archive = makeArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}});
  writeText(dir.path() / "in.viv", archive);
  ASSERT_EQ(runTrakker({"viv", "extract", "in.viv", "-o", "out"}, {}, dir.path()).status, 0);
  writeText(dir.path() / "out/.b.txt.tmp-123456", "left by an earlier version");
  writeText(dir.path() / "out/.b.txt.trakker-tmp-42", "left by a kill");
  for (const bool sub : {false, true}) {
    std::vector<std::string> args = {"viv", "pack", "out", "-o", "back.viv"};
    if (sub) args.push_back("--sub");
    ASSERT_EQ(runTrakker(args, {}, dir.path()).status, 0);
    EXPECT_EQ(readText(dir.path() / "back.viv"), archive);
  }
}

TEST(Surroundings, AnArchiveTooFullToReadBackIsNotWritten) {
  TempDir dir;
  constexpr std::uint32_t kMost = 1048576;
  std::string directory;
  directory.reserve(kMost * 16);
  // Each directory entry takes 8 + 7 + 1 = 16 bytes, so this is 16,777,232. All entries are empty
  // and point here, which makes it the length of the whole file too.
  const std::uint32_t start = 16 + kMost * 16;
  char name[8];
  for (std::uint32_t i = 0; i < kMost; ++i) {
    // Seven hexadecimal digits keep every name distinct and of equal length, from 0000000 to
    // 00fffff.
    std::snprintf(name, sizeof name, "%07x", i);
    directory += be32(start) + be32(0) + name + std::string(1, '\0');
  }
  const std::string archive = "BIGF" + be32(start) + be32(kMost) + be32(start) + directory;
  writeText(dir.path() / "full.viv", archive);
  writeText(dir.path() / "new.bin", "new");

  const RunResult result =
      runTrakker({"viv", "add", dir / "full.viv", "one.more", dir / "new.bin"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "error: viv: archive of 1048577 entries is too large (the format holds at most "
            "1048576)\n");
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"full.viv", "new.bin"}));
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 16 MiB strings on a mismatch.
  EXPECT_TRUE(readText(dir.path() / "full.viv") == archive);
}

TEST(Surroundings, NamesFromFilesCannotDriveTheTerminal) {
  TempDir dir;
  // The first sequence sets the window title, up to the BEL character, and the second clears the
  // screen. The other name uses a line break to pass its second half off as an error message.
  const std::string title = "\x1b]0;title\x07\x1b[2J";
  const std::string fake = "line1\nerror: fake";
  writeText(dir.path() / "car.viv", makeArchive({{title, "a"}, {fake, "b"}}));

  RunResult result = runTrakker({"fedata", "show", dir / "car.viv"});
  EXPECT_EQ(result.status, 1);
  // Error text is escaped even though standard error is captured here and is no terminal, unlike
  // the listing below, which depends on where it goes.
  EXPECT_EQ(result.err, "error: " + dir / "car.viv" +
                            ": no fedata entry found (available: \\x1b]0;title\\a\\x1b[2J, "
                            "line1\\nerror: fake)\n");

  // A pipe gets the names as they are stored; a terminal sees them harmless.
  result = runTrakker({"viv", "ls", dir / "car.viv"});
  EXPECT_EQ(result.out, "         1  " + title + "\n         1  " + fake + "\n");
  // The script tool gives the command a pseudo-terminal as its output and passes on its exit
  // status (-e). Its own record goes to /dev/null, while what the terminal would show lands in
  // shown.txt.
  const ShellResult onTerminal =
      shell(dir, "script -qec \"$T viv ls car.viv\" /dev/null > shown.txt");
  EXPECT_EQ(onTerminal.status, 0) << onTerminal.err;
  const std::string shown = readText(dir.path() / "shown.txt");
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  // The line break became a space, so the entry stays on one row and cannot pose as a separate
  // message.
  EXPECT_NE(shown.find("line1 error: fake"), std::string::npos) << shown;
}

TEST(Surroundings, ACarFolderThatCannotBeListedFailsTheListing) {
  TempDir dir;
  writeCarArchive(dir.path() / "cars/car00", {{"fedata.eng", smallRecord()}});
  fs::create_directories(dir.path() / "cars/car01");
  ::chmod((dir / "cars/car01").c_str(), 0);
  ::chmod(dir.path().c_str(), 0755);
  // The superuser can list any folder, so the listing runs as nobody.
  const std::string as =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const ShellResult result = shell(dir, as + "$T serials -check-off cars > listed.txt");
  ::chmod((dir / "cars/car01").c_str(), 0755);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "warning: car01: open cars/car01: permission denied\nerror: 1 car could not be read\n");
  EXPECT_TRUE(readText(dir.path() / "listed.txt").contains("\ncar00 ")) << "the readable car";
}

// Devices and FIFOs are written into as they are; folders and sockets are
// refused by name, and a FIFO nobody reads fails at once instead of waiting.
TEST(Surroundings, SpecialFilesAsOutputAreWrittenIntoOrRefused) {
  TempDir dir;
  fs::create_directories(dir.path() / "src");
  writeText(dir.path() / "src/a.bin", "aaaa");
  ASSERT_EQ(runTrakker({"viv", "pack", "src", "-o", "plain.viv"}, {}, dir.path()).status, 0);
  // The same folder packed into a regular file is the measure for what arrives through the FIFO.
  const std::string packed = readText(dir.path() / "plain.viv");

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  // The pause gives cat time to open the FIFO, since the program refuses one without a reader. The
  // wait lets cat finish got.viv before it is compared.
  ShellResult result =
      shell(dir, "cat fifo > got.viv & sleep 0.2; $T viv pack src -o fifo > /dev/null; wait");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readText(dir.path() / "got.viv"), packed);
  // Still a FIFO, so the output went through it and no regular file was put in its place.
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));

  result = shell(dir, "$T viv pack src -o fifo > /dev/null");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: " + (dir / "fifo") + ": no process is reading this FIFO\n");
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));

  result = shell(dir, "$T viv pack src -o /dev/null > /dev/null");
  EXPECT_EQ(result.status, 0) << result.err;
  // Putting a finished file in place by renaming would replace the device when the tests run as
  // root.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  fs::create_directories(dir.path() / "folder");
  const std::string socketPath = dir / "socket";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path in a socket address is a small fixed array. Staying strictly below its size leaves a
  // zero from the initialised struct to end the string.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  // Binding is what creates the socket file in the folder; nobody needs to listen on it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  for (const auto& [name, kind] : std::vector<std::pair<std::string, std::string>>{
           {"folder", "a directory"}, {"socket", "a socket"}}) {
    result = shell(dir, "$T viv pack src -o " + name + " > /dev/null");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: " + (dir / name) + " is " + kind + "\n");
  }
  ::close(fd);
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  EXPECT_TRUE(fs::is_socket(dir.path() / "socket"));
}

// A resource that cannot be converted stays a file, with a warning, and packs
// back unchanged.
TEST(Surroundings, SubKeepsAResourceItCannotConvertAsAFile) {
  TempDir dir;
  // The first entry starts like a bank but has no valid content, and the second is a proper curve
  // table, so one extraction shows both outcomes.
  const std::string archive =
      makeArchive({{"careng.bnk", "BNKl not a bank"}, {"engine.ctb", curveTable()}});
  writeText(dir.path() / "car.viv", archive);
  const RunResult result =
      runTrakker({"viv", "extract", "car.viv", "--sub", "-o", "out"}, {}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.err.starts_with("warning: careng.bnk: kept as a file: ")) << result.err;
  // One line break means one warning, so the curve table was converted without any.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "out/careng.bnk"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "out/engine.ctb"));
  ASSERT_EQ(runTrakker({"viv", "pack", "out", "--sub", "-o", "back.viv"}, {}, dir.path()).status,
            0);
  EXPECT_EQ(readText(dir.path() / "back.viv"), archive);
}

// Extractions killed at any moment over an earlier one: every file is wholly
// old or wholly new, a kill leaves at most one temporary file, and the next
// whole extraction leaves none.
TEST(Surroundings, KilledExtractionsLeaveWholeFilesAndTheirTemporariesGoNextTime) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> oldEntries;
  std::vector<std::pair<std::string, std::string>> newEntries;
  for (int i = 0; i < 256; ++i) {
    const std::string name = "e" + std::to_string(1000 + i) + ".bin";
    oldEntries.emplace_back(name, std::string(4096, 'o'));
    newEntries.emplace_back(name, std::string(4096, 'n'));
  }
  writeText(dir.path() / "old.viv", makeArchive(oldEntries));
  writeText(dir.path() / "new.viv", makeArchive(newEntries));
  ASSERT_EQ(runTrakker({"viv", "extract", "old.viv", "-o", "out"}, {}, dir.path()).status, 0);
  std::mt19937 random(27);
  int cleaned = 0;
  for (int kill = 0; kill < 100; ++kill) {
    SCOPED_TRACE(kill);
    const char* input = kill % 2 ? "old.viv" : "new.viv";
    const pid_t pid = startTrakker(dir, {"viv", "extract", input, "-o", "out"}, dir / "err.txt");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    ::kill(pid, SIGKILL);
    waitStatus(pid);
    ASSERT_LE(temporariesIn(dir.path() / "out").size(), 1u);
    for (const std::string& name : filesIn(dir.path() / "out")) {
      if (name == ".trakker.json" || name.find("tmp-") != std::string::npos) continue;
      const std::string content = readText(dir.path() / "out" / name);
      ASSERT_TRUE(content == std::string(4096, 'o') || content == std::string(4096, 'n')) << name;
    }
    if (temporariesIn(dir.path() / "out").empty()) continue;
    ASSERT_EQ(runTrakker({"viv", "extract", input, "-o", "out"}, {}, dir.path()).status, 0);
    ASSERT_EQ(temporariesIn(dir.path() / "out"), std::vector<std::string>{});
    ++cleaned;
  }
  // How many kills left a temporary varies with the machine, and may be none.
  RecordProperty("kills_that_left_a_temporary", cleaned);
}

// Waits until a temporary folder for out is being filled in folder, or out is
// there already.
void waitForTemporaryFolder(const fs::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : filesIn(folder)) {
      if (name == "out" || name.starts_with(".out.trakker-tmp-")) return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// Extractions into a folder that is not there yet, killed at any moment: the
// folder is either missing or whole, a kill leaves at most one temporary
// folder beside it, and the next extraction into it takes that away.
TEST(Surroundings, KilledExtractionsIntoANewFolderLeaveNothingOrTheWholeFolder) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 256; ++i) {
    entries.emplace_back("e" + std::to_string(1000 + i) + ".bin",
                         std::string(4096, static_cast<char>('a' + i % 26)));
  }
  writeText(dir.path() / "in.viv", makeArchive(entries));
  const auto expectWhole = [&] {
    ASSERT_EQ(filesIn(dir.path() / "out").size(), entries.size() + 1);
    for (const auto& [name, data] : entries) ASSERT_EQ(readText(dir.path() / "out" / name), data);
  };
  std::mt19937 random(38);
  int cleaned = 0;
  for (int kill = 0; kill < 60; ++kill) {
    SCOPED_TRACE(kill);
    const pid_t pid = startTrakker(dir, {"viv", "extract", "in.viv", "-o", "out"}, dir / "err.txt");
    // Most kills land while the folder is being filled, some before or after.
    if (kill % 4 != 0) waitForTemporaryFolder(dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(pid, SIGKILL);
    waitStatus(pid);
    std::vector<std::string> left;
    for (const std::string& name : filesIn(dir.path())) {
      if (name.starts_with(".out.trakker-tmp-")) left.push_back(name);
    }
    ASSERT_LE(left.size(), 1u);
    if (fs::exists(dir.path() / "out")) {
      expectWhole();
      fs::remove_all(dir.path() / "out");
    }
    if (left.empty()) continue;
    ASSERT_EQ(runTrakker({"viv", "extract", "in.viv", "-o", "out"}, {}, dir.path()).status, 0);
    expectWhole();
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"err.txt", "in.viv", "out"}));
    fs::remove_all(dir.path() / "out");
    ++cleaned;
  }
  RecordProperty("kills_that_left_a_temporary_folder", cleaned);
}

// A temporary folder that another extraction is still filling stays; one a
// killed extraction left goes with the next extraction into the same folder.
TEST(Surroundings, OnlyTemporaryFoldersNoProcessHoldsAreRemoved) {
  TempDir dir;
  writeText(dir.path() / "in.viv", makeArchive({{"a.txt", "a"}}));
  const fs::path left = dir.path() / ".out.trakker-tmp-123";
  const fs::path held = dir.path() / ".out.trakker-tmp-456";
  fs::create_directories(left / "inner");
  writeText(left / "inner/a.txt", "left");
  fs::create_directories(held);
  const std::string hold = "exec 3<" + shellQuote(held.string()) + " && flock 3 && exec sleep 60";
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::execl("/bin/sh", "sh", "-c", hold.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool locked = false;
  for (int attempt = 0; attempt < 5000 && !locked; ++attempt) {
    locked = std::system(("flock -n " + shellQuote(held.string()) + " true").c_str()) != 0;
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(locked);
  ASSERT_EQ(runTrakker({"viv", "extract", "in.viv", "-o", "out"}, {}, dir.path()).status, 0);
  EXPECT_EQ(readText(dir.path() / "out/a.txt"), "a");
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(held));
  ::kill(holder, SIGKILL);
  waitStatus(holder);
}

}  // namespace

#endif
