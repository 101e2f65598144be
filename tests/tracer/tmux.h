// A terminal multiplexer server of our own, on a socket in the test's own
// folder (removed with it), with one window of 80x25 in which a program runs.  Every command
// reports whether the server answered: a server that has died fails the test
// instead of leaving it to compare nothing.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "subprocess.h"

struct Answer {
    int status = -1;                // exit status of the tmux client, or 128 + signal
    std::string out;                // its standard output and standard error
};

class Tmux {
  public:
    explicit Tmux(const std::string &dir) : sock(dir + "/.tmux"), dir(dir) {}
    ~Tmux() { stop(); }

    // Starts the server with a shell command in `dir`, in a window of
    // `columns` by `lines`.  The configuration file is ours alone (none of
    // the user's), and a pane whose program has ended stays, so that its
    // last screen can still be read.
    Answer start(const std::string &command, int columns = 80, int lines = 25)
    {
        std::string conf = dir + "/.tmux.conf";
        if (FILE *f = fopen(conf.c_str(), "w")) {
            fputs("set -g remain-on-exit on\nset -g status off\n", f);
            fclose(f);
        }
        started = true;
        return run({"-f", conf, "new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(lines), "-c",
                    dir, command});
    }
    Answer run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"tmux", "-S", sock});
        return spawn(args);
    }
    void stop()
    {
        if (started)
            run({"kill-server"});
        started = false;
    }
    const std::string sock, dir;

  private:
    bool started = false;

    // The client's standard input is /dev/null, its standard error goes
    // with its output, and it inherits no other descriptor of the test, so
    // neither it nor the server it starts holds anything of ours open.
    static Answer spawn(std::vector<std::string> &args)
    {
        Ran r = runprocess("", args, "", {}, [] {
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(1, 2);
            for (int fd = 3; fd < 1024; fd++)
                close(fd);
            // Run from inside a session, the client would take that one's server.
            unsetenv("TMUX");
        });
        return {r.status, r.out};
    }
};
