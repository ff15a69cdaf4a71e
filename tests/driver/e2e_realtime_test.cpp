// One short job in real time: the four-head library, loaded as the program
// loads it, prints over the real device socket into the qel-printer program.
// This program defines no host links, so the library runs on its own clock
// and the operating system's transports.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to the spawned printer, which thus
// inherits the variables set in the test.
extern char** environ;

namespace {

TEST(RealTime, AShortJobOverTheDeviceSocket)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/corvale-rt-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string usb = (folder / "qelusb.sock").string();
    {
        // The inner scope closes the stream, so the INI is complete on disk before the library is
        // loaded. The test never sets a mode, so mode 0 in one direction comes from here.
        std::ofstream ini(folder / "QXR580.INI");
        ini << "[Parameters]\nPrintMODE=0\nBIDIRECTION=0\n";
    }
    ::setenv("CORVALE_PROFILE_DIR", folder.c_str(), 1);
    ::setenv("QELUSB_DEVICE", usb.c_str(), 1);
    ::setenv("QEL_MESSAGE_LOG", (folder / "messages.txt").c_str(), 1);

    // The pipe carries the printer's standard output: first its "ready" line, later whatever it
    // reports. The parent closes its own write end after the spawn; otherwise the reads at the end
    // of the test would never meet end of file.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {QEL_PRINTER_PATH,
                                     "--model",
                                     "four",
                                     "--usb",
                                     usb,
                                     "--no-serial",
                                     "--velpa",
                                     (folder / "velpa.sock").string(),
                                     "--rate",
                                     "100000000"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until posix_spawn has
    // returned.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, QEL_PRINTER_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    FILE* lines = ::fdopen(out[0], "r");
    char line[256];
    bool ready = false;
    // The library may connect only after this line has come. If the printer exits early, fgets
    // returns null, the loop ends and the ASSERT fails instead of waiting on.
    while (!ready && std::fgets(line, sizeof line, lines))
        ready = std::string(line) == "ready\n";
    ASSERT_TRUE(ready);

    void* library = ::dlopen(QXR580_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto start = reinterpret_cast<int (*)(int, int)>(::dlsym(library, "QelStartTask"));
    auto canWrite = reinterpret_cast<int (*)()>(::dlsym(library, "QelCanWriteNext"));
    auto writeOne = reinterpret_cast<int (*)(unsigned char**)>(::dlsym(library, "QelWriteOne"));
    auto flush = reinterpret_cast<int (*)()>(::dlsym(library, "QelTaskFlush"));
    auto cancel = reinterpret_cast<int (*)()>(::dlsym(library, "QelCancelTask"));

    // One row: the job is the lead-in, one pass and the blank passes that end it.
    ASSERT_EQ(start(24, 1), 1);
    // 0 means not yet, so the call is repeated; 1 asks for a row and -1 reports a failure.
    int answer = 0;
    while (answer == 0)
        answer = canWrite();
    ASSERT_EQ(answer, 1);
    // A row of 24 pixels takes 24 / 8 = 3 bytes; the fourth is spare. The null entry in rows
    // leaves that colour blank.
    unsigned char row[4] = {0xA5, 0x00, 0xFF, 0x00};
    unsigned char* rows[4] = {row, row, nullptr, row};
    EXPECT_EQ(writeOne(rows), 1);
    answer = 0;
    // Each flush call does part of the remaining work and answers 0 until the job is complete; the
    // guard stops a job that never gets there.
    for (int guard = 0; answer == 0 && guard < 1000; ++guard)
        answer = flush();
    EXPECT_EQ(answer, 1);
    if (answer != 1)
        cancel();
    ::dlclose(library);
    // Messages are logged to this file, so its absence means that none was shown.
    EXPECT_FALSE(std::filesystem::exists(folder / "messages.txt"));

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::string violations;
    // The printer has exited, so this reads what is left in the pipe up to end of file. Any line
    // after "ready" counts as a violation.
    while (std::fgets(line, sizeof line, lines))
        violations += line;
    std::fclose(lines);
    EXPECT_EQ(violations, "");
    std::filesystem::remove_all(folder);
}

} // namespace
