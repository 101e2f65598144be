// Runs a program as a process: in a directory, with the given standard input
// and environment additions, and a function that runs in the new process just
// before the program starts; collects its output, errors and status.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct Ran {
    std::string out, err;
    int status = -1;                // exit status, or 128 + signal
};

// A process started, whose output is not collected yet.
struct Proc {
    pid_t pid = -1;
    int out = -1;                   // the read end of its standard output
    FILE *err = nullptr;            // its standard error
};

// Starts argv[0] (found on the PATH when it holds no slash) with the
// arguments argv, in dir (or here when dir is empty).  Its standard input
// holds input, env are added to its environment, and inchild, when given,
// runs in the new process after its standard files are set and before the
// program starts.
inline Proc spawnprocess(const std::string &dir, std::vector<std::string> argv, const std::string &input = "",
                         const std::vector<std::string> &env = {}, void (*inchild)() = nullptr)
{
    FILE *in = tmpfile();
    Proc p;
    p.err = tmpfile();
    int o[2];
    // The pipe closes on exec, so that programs started later do not hold it.
    bool piped = pipe(o) == 0;
    if (piped) {
        fcntl(o[0], F_SETFD, FD_CLOEXEC);
        fcntl(o[1], F_SETFD, FD_CLOEXEC);
    }
    if (in == nullptr || p.err == nullptr || !piped) {
        if (in != nullptr)
            fclose(in);
        if (p.err != nullptr)
            fclose(p.err);
        if (piped) {
            close(o[0]);
            close(o[1]);
        }
        p.err = nullptr;
        return p;
    }
    fwrite(input.data(), 1, input.size(), in);
    fflush(in);
    rewind(in);
    p.pid = fork();
    if (p.pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(127);
        dup2(fileno(in), 0);
        dup2(o[1], 1);
        dup2(fileno(p.err), 2);
        for (const std::string &v : env)
            putenv(const_cast<char *>(v.c_str()));
        if (inchild != nullptr)
            inchild();
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    fclose(in);
    close(o[1]);
    p.out = o[0];
    return p;
}

// Standard output is read through a pipe to its end, so the run is over when
// every process that holds it (children of the program too) has ended.
inline Ran finishprocess(Proc p)
{
    Ran r;
    char buf[4096];
    for (ssize_t n; p.out >= 0 && (n = read(p.out, buf, sizeof buf)) > 0;)
        r.out.append(buf, size_t(n));
    if (p.out >= 0)
        close(p.out);
    int st = 0;
    if (p.pid > 0 && waitpid(p.pid, &st, 0) == p.pid)
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (p.err != nullptr) {
        rewind(p.err);
        for (size_t n; (n = fread(buf, 1, sizeof buf, p.err)) > 0;)
            r.err.append(buf, n);
        fclose(p.err);
    }
    return r;
}

inline Ran runprocess(const std::string &dir, std::vector<std::string> argv, const std::string &input = "",
                      const std::vector<std::string> &env = {}, void (*inchild)() = nullptr)
{
    return finishprocess(spawnprocess(dir, std::move(argv), input, env, inchild));
}
