// The last-chance handler, in a child process: an exception that escapes an
// event handler, or reaches the runtime, shows message 173 with the stop icon,
// closes the documents without saving and ends the process with status 255
// after the normal exit processing (the pen colours are written).
#include "app_fixture.h"

#include <QTimer>
#include <exception>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "resources/app/AppStrings.h"

namespace corvale::test {
namespace {

// The child writes what the services were asked to a pipe, one message per line.
class PipeServices : public RecordingServices {
public:
    explicit PipeServices(int fd) : m_fd(fd) {}
    int MessageBox(const std::string& text, unsigned type) override
    {
        const std::string line = std::to_string(type) + " " + text + " " +
                                 std::to_string(theApp.DocTemplate().Documents().size()) + "\n";
        [[maybe_unused]] ssize_t written = write(m_fd, line.data(), line.size());
        return IDOK;
    }

private:
    int m_fd;
};

class TerminateTest : public AppTest {
protected:
    // Runs the start-up and then escape() in a child; answers its exit status
    // and what it wrote.
    std::pair<int, std::string> RunChild(const std::function<void()>& escape)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            static PipeServices* pipeServices = new PipeServices(fds[1]);
            SetServices(pipeServices);
            if (!StartProgram())
                _exit(3);
            theApp.DocTemplate().OpenNewDocument();
            // After the document: its active layer re-matches the drawing colours.
            theApp.m_crForeColor = 0x00010203;
            escape();
            _exit(4); // the handler never returns
        }
        close(fds[1]);
        std::string output;
        char buffer[512];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, size_t(n));
        close(fds[0]);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    void ExpectLastChance(const std::pair<int, std::string>& result)
    {
        EXPECT_EQ(result.first, 255);
        // Stop icon, the message, one document still open while it shows.
        EXPECT_EQ(result.second, std::to_string(MB_ICONHAND) + " " + LoadString(IDS_ILLEGAL_OPERATION) + " 1\n");
        EXPECT_EQ(ReadProfile("PenColor", "Fr"), "3");
        EXPECT_EQ(ReadProfile("PenColor", "Fb"), "1");
    }
};

TEST_F(TerminateTest, ExceptionEscapingAnEventHandler)
{
    ExpectLastChance(RunChild([] {
        QTimer::singleShot(0, [] { throw std::runtime_error("escaped"); });
        QApplication::exec();
    }));
}

TEST_F(TerminateTest, ExceptionReachingTheRuntime)
{
    ExpectLastChance(RunChild([] { std::terminate(); }));
}

} // namespace
} // namespace corvale::test
