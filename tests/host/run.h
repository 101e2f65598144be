// Runs a program as a process in a directory, with the given standard input
// and environment additions; collects its output, errors and status.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

struct Ran {
    std::string out, err;
    int status = -1;                // exit status, or 128 + signal
};

// Standard output is read through a pipe to its end, so the run is over when
// every process that holds it (children of the program too) has ended.
inline Ran runprocess(const std::string &dir, std::vector<std::string> argv, const std::string &input = "",
                      const std::vector<std::string> &env = {})
{
    std::string in = dir + "/.stdin", err = dir + "/.stderr";
    FILE *f = fopen(in.c_str(), "wb");
    fwrite(input.data(), 1, input.size(), f);
    fclose(f);
    int p[2];
    if (pipe(p) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        int i = open(in.c_str(), O_RDONLY), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(i, 0);
        dup2(p[1], 1);
        dup2(e, 2);
        close(p[0]);
        close(p[1]);
        for (const std::string &v : env)
            putenv(const_cast<char *>(v.c_str()));
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(p[1]);
    Ran r;
    char buf[4096];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        r.out.append(buf, size_t(n));
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    f = fopen(err.c_str(), "rb");
    for (int c; f && (c = getc(f)) != EOF;)
        r.err += char(c);
    if (f)
        fclose(f);
    return r;
}
