// Native peers: `node rig.js` as a child process joined by two pipes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "rig.h"

namespace rig {

namespace {

class PipeChannel final : public NodeRig::Channel {
public:
    PipeChannel(const std::string& mode, const std::string& options_json)
    {
        // A peer that died must fail the test, not end the test program.
        signal(SIGPIPE, SIG_IGN);
        const std::string servers = MSGCENTER_SERVERS_DIR;
        if (!std::filesystem::exists(servers + "/node_modules"))
            throw std::runtime_error("the test servers' packages are missing: run `./run deps` (npm ci in " +
                                     servers + ")");
        int in_pipe[2];
        int out_pipe[2];
        // Close-on-exec keeps these ends out of peers started later. A second peer holding a copy
        // of the write end would keep this one's input open after finish() closed it.
        if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string script = servers + "/rig.js";
        m_pid = fork();
        if (m_pid == 0) {
            // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1
            // survive execl.
            dup2(in_pipe[0], 0);
            dup2(out_pipe[1], 1);
            if (chdir(servers.c_str()) != 0) _exit(127);
            execl(MSGCENTER_NODE, MSGCENTER_NODE, script.c_str(), mode.c_str(), options_json.c_str(),
                  static_cast<char*>(nullptr));
            // _exit skips the exit handlers and stream buffers copied from the test program. The
            // parent then reads the end of the output.
            _exit(127);
        }
        // If the parent kept the output's write end, read() would never see the end and the reader
        // thread could not be joined.
        close(in_pipe[0]);
        close(out_pipe[1]);
        m_stdin = in_pipe[1];
        m_stdout = out_pipe[0];
    }

    ~PipeChannel() override
    {
        finish();
        close(m_stdout);
    }

    void write(const std::string& bytes) override
    {
        write_all(bytes,
                  [this](const char* p, size_t n) { return static_cast<long>(::write(m_stdin, p, n)); });
    }

    // End of output and a read error both give 0, which ends the reader's loop.
    size_t read(char* buffer, size_t size) override
    {
        ssize_t n = ::read(m_stdout, buffer, size);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

    void finish() override
    {
        // NodeRig and the destructor both call this; m_pid is -1 after the first time, so m_stdin
        // is not closed twice.
        if (m_pid <= 0) return;
        // Closing its input ends the peer; it is killed if it does not go.
        close(m_stdin);
        bool gone = false;
        // 100 tries 50 ms apart give the peer about 5 seconds to leave by itself.
        for (int i = 0; i < 100 && !gone; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                gone = true;
            else
                usleep(50 * 1000);
        }
        if (!gone) {
            kill(m_pid, SIGKILL);
            // Collects the killed child, which would otherwise stay as a zombie.
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    int m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
};

}  // namespace

std::unique_ptr<NodeRig::Channel> start_peer(const std::string& mode, const std::string& options_json)
{
    return std::make_unique<PipeChannel>(mode, options_json);
}

std::string make_temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "msgcenter-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

Certs::Certs() : dir(make_temp_dir())
{
    // timeout ends a hanging script after 60 seconds with a nonzero status, which becomes the
    // exception below.
    const std::string command = std::string("timeout 60 ") + MSGCENTER_CERT_SCRIPT + " " + dir;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("making the test certificates failed");
}

}  // namespace rig
