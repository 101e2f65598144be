// Running the real orvan and kwfold as processes in a directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "helpers.h"
#include "loadfile.h"
#include "subprocess.h"

using Result = Ran;

// Starts prog in dir with the arguments, standard input from in; inchild,
// when given, runs in the new process just before prog starts.
inline Proc spawn(const std::filesystem::path& dir, std::vector<std::string> args, const std::string& in = "",
           const char* prog = ORVAN_PATH, void (*inchild)() = nullptr)
{
    args.insert(args.begin(), prog);
    return spawnprocess(dir, std::move(args), in, {}, inchild);
}

inline Result finish(Proc p)
{
    return finishprocess(p);
}

inline Result run(const std::filesystem::path& dir, std::vector<std::string> args, const std::string& in = "",
           const char* prog = ORVAN_PATH, void (*inchild)() = nullptr)
{
    return finish(spawn(dir, std::move(args), in, prog, inchild));
}

// The progress lines of a run for project p.
inline std::string progress(const std::string& p)
{
    return "Project " + p + " listfile " + p + ".$\n" + "Project " + p + " num file " + p + ".#\n" +
           "Project " + p + " loadfile " + p + ".88\n";
}

// A load file read back into its parts.
struct Readload {
    Outhead head{};
    std::vector<Outsect> sects;
    std::vector<std::vector<uint8_t>> contents;
    std::vector<Outrelo> relocs;
    struct Name {
        std::string text;
        Outname rec;
    };
    std::vector<Name> names;
};

inline Readload readload(const std::filesystem::path& p)
{
    std::string f = readfile(p);
    Readload r;
    auto at = [&](size_t off) { return reinterpret_cast<const uint8_t*>(f.data()) + off; };
    if (f.size() < HEADERSIZE)
        return r;
    r.head = getheadrecord(at(0));
    size_t off = HEADERSIZE;
    for (int k = 0; k < r.head.nsect; k++, off += SECTIONSIZE)
        r.sects.push_back(getsectrecord(at(off)));
    for (const Outsect& s : r.sects) {
        r.contents.emplace_back(at(off), at(off + s.flen));
        off += s.flen;
    }
    for (int k = 0; k < r.head.nrelo; k++, off += RELOCSIZE)
        r.relocs.push_back(getrelorecord(at(off)));
    for (int k = 0; k < r.head.nname; k++, off += NAMESIZE) {
        Outname n = getnamerecord(at(off));
        r.names.push_back({n.soff != 0 && n.soff < f.size() ? std::string(f.c_str() + n.soff) : "", n});
    }
    return r;
}
