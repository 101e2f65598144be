#include "driver.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diag.h"
#include "enc.h"
#include "fold.h"
#include "lex.h"
#include "sect.h"
#include "sidefiles.h"
#include "span.h"
#include "tokens.h"
#include "wr.h"

Driver drv;

namespace {

// Removes the files of this run that are not to be kept; the load file
// too when the run failed.  Only unlink: it also runs in the signal handler.
void removeowned(bool failed)
{
    for (OwnedFile* f : {&drv.temppath, &drv.listpath, &drv.ascpath}) {
        if (f->live)
            unlink(f->name);
        f->live = 0;
    }
    if (failed && drv.aoutpath.live)
        unlink(drv.aoutpath.name);
    drv.aoutpath.live = 0;
}

[[noreturn]] void quit(int status)
{
    removeowned(status != 0);
    exit(status);
}

// An interrupted run never counts as a success: its files are removed and
// the exit status is 1.  So does a run whose diagnostics or listing go to a
// pipe that the reader has closed (SIGPIPE).
void onsignal(int)
{
    removeowned(true);
    _exit(1);
}

// Blocks every signal while a file of this run comes into being, so the
// signal handler sees it either not yet created or marked live.
struct Blocked {
    sigset_t old;
    Blocked()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old);
    }
    ~Blocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

uint16_t octal(const char* p)
{
    unsigned v = 0;
    for (; *p >= '0' && *p <= '7'; p++)
        v = v * 8 + unsigned(*p - '0');
    return uint16_t(v);
}

// Opens the first of the candidate names that is a readable file (a
// directory of the same name does not count).
FILE* opensource(std::initializer_list<std::string> names)
{
    for (const std::string& n : names) {
        FILE* f = fopen(n.c_str(), "rb");
        if (f == nullptr)
            continue;
        struct stat st;
        if (fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode))
            return f;
        fclose(f);
    }
    return nullptr;
}

void closeout(FILE* f)
{
    if (f != nullptr && (ferror(f) || fclose(f) != 0))
        fatal("write error");
}

}  // namespace

std::string cutname(const std::string& arg)
{
    size_t slash = arg.rfind('/');
    size_t dot = arg.find('.', slash == std::string::npos ? 0 : slash + 1);
    return arg.substr(0, dot);
}

// "-b", "-u", "-" and "-r" are matched whole; "-o", "-d", "-s" and "-T"
// take what follows the letter.
void options(int argc, char** argv)
{
    bool oseen = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-') {
            if (drv.sources.empty() && !oseen)
                drv.projname = cutname(a);
            drv.sources.push_back(a);
            continue;
        }
        if (a[1] == 'o') {
            const char* name = a + 2;
            if (*name == 0) {
                if (i + 1 >= argc)
                    fatal("-o needs filename");
                name = argv[++i];
            }
            drv.projname = cutname(name);
            oseen = true;
        } else if (a[1] == 'd') {
            uint16_t v = octal(a + 2);
            if ((v & 0777) == 0)
                v |= 0700;
            drv.dflag = uint16_t(v & ~4);   // pass 0 never copies source text
        } else if (a[1] == 's') {
            drv.sflag = octal(a + 2);
        } else if (a[1] == 'T') {
            if (a[2] != 0)
                drv.tmp_dir = a + 2;
        } else if (strcmp(a, "-b") == 0) {
            drv.bflag = 1;
        } else if (strcmp(a, "-u") == 0 || strcmp(a, "-") == 0) {
            drv.uflag = 1;
        } else if (strcmp(a, "-r") == 0) {
            // accepted, no effect
        } else if (!drv.sources.empty()) {
            drv.sources.push_back(a);
        }
    }
}

FILE* maketemp(OwnedFile& f, const char* prefix)
{
    snprintf(f.name, sizeof f.name, "%sXXXXXX.$$$", prefix);
    int fd;
    {
        Blocked b;
        fd = mkstemps(f.name, 4);
        if (fd >= 0)
            f.live = 1;
    }
    if (fd < 0)
        return nullptr;
    FILE* s = fdopen(fd, "w+b");
    if (s == nullptr) {
        close(fd);
        unlink(f.name);
        f.live = 0;
    }
    return s;
}

void ffreopen(const OwnedFile& f, FILE* stream)
{
    if (fflush(stream) != 0 || ferror(stream) || fseek(stream, 0, SEEK_SET) != 0)
        fatal("can't reopen %s", f.name);
}

int orvan(int argc, char** argv)
{
    fold.ascptr = maketemp(drv.ascpath, "ASCIIFIL");
    if (fold.ascptr == nullptr) {
        fputs("Cannot open ASCIIFIL.$$$ \n", stderr);
        exit(1);
    }
    drv.projname = "a_out";
    const char* slash = strrchr(argv[0], '/');
    drv.progname = slash != nullptr ? slash + 1 : argv[0];

    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            signal(s, onsignal);
    }

    options(argc, argv);
    if (drv.sources.empty()) {
        fprintf(stderr, "No argument? %s\n", drv.progname);
        quit(1);
    }

    const std::string& p = drv.projname;
    std::string uitnm = p + ".$";
    fprintf(stderr, "Project %s listfile %s\n", p.c_str(), uitnm.c_str());
    fold.uitptr = fopen(uitnm.c_str(), "wb");
    if (fold.uitptr == nullptr)
        fatal("can't open %s", uitnm.c_str());
    std::string numnm = p + ".#";
    fprintf(stderr, "Project %s num file %s\n", p.c_str(), numnm.c_str());
    drv.outFile = fopen(numnm.c_str(), "w");
    if (drv.outFile == nullptr) {
        fprintf(stderr, "cannot open project connectfile %s\n", numnm.c_str());
        quit(1);
    }
    drv.filoutnm = p + ".88";
    fprintf(stderr, "Project %s loadfile %s\n", p.c_str(), drv.filoutnm.c_str());

    for (size_t i = 0; i < drv.sources.size(); i++) {
        const std::string& s = drv.sources[i];
        fold.inptr = i == 0 ? opensource({s, s + ".s", p + ".s", p + ".S"})
                            : opensource({s, s + ".s", s + ".S"});
        if (fold.inptr == nullptr)
            fatal("can't open %s", s.c_str());
        hashh();
        fclose(fold.inptr);
        fold.inptr = nullptr;
    }
    closeout(fold.uitptr);
    fold.uitptr = nullptr;
    drv.sflag |= 040;

    pass_1();
    pass_23(1);
    pass_23(2);

    closeout(drv.outFile);
    drv.outFile = nullptr;
    // The display copy becomes P.$ with the permissions of a file created
    // the ordinary way.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fileno(fold.ascptr), 0666 & ~mask);
    closeout(fold.ascptr);
    fold.ascptr = nullptr;
    {
        Blocked b;
        if (rename(drv.ascpath.name, uitnm.c_str()) != 0)
            fatal("can't create %s", uitnm.c_str());
        drv.ascpath.live = 0;
    }
    wr_close();
    stop();
}

void pass_1()
{
    bitreset();
    drv.tempfile = maketemp(drv.temppath, "asT");
    if (drv.tempfile == nullptr)
        fatal("can't create %s", drv.temppath.name);
    drv.listmode = drv.dflag;
    if (drv.dflag & 0440) {
        drv.listfile = maketemp(drv.listpath, "asL");
        if (drv.listfile == nullptr)
            fatal("can't create %s", drv.listpath.name);
    }
    lexreset();
    enterkeywords();
    std::string name = drv.projname + ".$";
    drv.input = fopen(name.c_str(), "rb");
    if (drv.input == nullptr)
        fatal("can't reopen %s", name.c_str());
    parse(name.c_str());
    fclose(drv.input);
    drv.input = nullptr;
    commfinish();
    if (drv.unresolved != 0)
        sc.outhead.flags |= 4;
    if (fflush(drv.tempfile) != 0 || ferror(drv.tempfile))
        fatal("write error");
}

void parse(const char* name)
{
    const char* slash = strrchr(name, '/');
    for (Fblabel& fb : lx.fb)
        fb.back = nullptr;
    newmodule(slash != nullptr ? slash + 1 : name);
    drv.firstmodule = drv.modulename;
    lx.peekc = -1;
    // The parser gives up only on a stack deeper than 200 states or an
    // error at the end of the input; the rest of the source would then go
    // unassembled, so that counts as an error of the run.
    if (yyparse() != 0)
        serror("syntax error");
    for (int h = H_LOCAL; h < 2 * H_SIZE; h++) {
        for (Item* ip = lx.hashtab[h]; ip != nullptr; ip = ip->i_next) {
            if (ip->i_type != S_UND)
                continue;
            if (!drv.uflag)
                serror("undefined symbol %s", ip->i_name);
            ip->i_type |= S_EXT;
        }
    }
    for (int n = 0; n < 10; n++) {
        if (lx.fb[n].forw != nullptr) {
            serror("undefined label %d", n);
            lx.fb[n].forw = nullptr;
        }
    }
}

void pass_23(int n)
{
    if (drv.nerrors != 0) {
        fprintf(stderr, "nerrors unequal zero %d\n", drv.nerrors);
        stop();
    }
    drv.pass = n;
    drv.listmode >>= 3;
    if (drv.listmode & 4)
        ffreopen(drv.listpath, drv.listfile);
    drv.listeoln = 1;
    bitreset();
    for (Fblabel& fb : lx.fb)
        fb.forw = fb.head;
    uint32_t nemit = 0;
    for (int k = 0; k < sc.outhead.nsect; k++)
        nemit += uint32_t(sc.sect[k].s_size - sc.sect[k].s_zero);
    sc.outhead.nemit = nemit;
    if (n == 2)
        setupoutput();
    for (int k = 0; k < sc.outhead.nsect; k++) {
        sc.sect[k].s_size = 0;
        sc.sect[k].s_zero = 0;
        sc.sect[k].s_gain = 0;
    }
    // Every pass starts with the module name of the first, whatever "#"
    // lines renamed it to in the pass before.
    newmodule(drv.firstmodule.c_str());
    ffreopen(drv.temppath, drv.tempfile);
    yyparse();
    commfinish();
}

void newmodule(const char* name)
{
    switchsect(0);
    if (name != nullptr && name != drv.modulename)
        snprintf(drv.modulename, sizeof drv.modulename, "%s", name);
    drv.lineno = 1;
    drv.listtemp = (drv.dflag & 01000) ? drv.listmode : 0;
    drv.listflag = drv.listtemp;
}

void setupoutput()
{
    {
        Blocked b;
        if (drv.filoutnm.size() >= sizeof drv.aoutpath.name || !wr_open(drv.filoutnm.c_str()))
            fatal("comm4 can't create %s", drv.filoutnm.c_str());
        snprintf(drv.aoutpath.name, sizeof drv.aoutpath.name, "%s", drv.filoutnm.c_str());
        drv.aoutpath.live = 1;
    }
    wr_ohead(sc.outhead);
    uint32_t off = HEADERSIZE + SECTIONSIZE * sc.outhead.nsect;
    for (int k = 0; k < sc.outhead.nsect; k++) {
        Section& s = sc.sect[k];
        s.s_foff = int32_t(off);
        uint32_t flen = uint32_t(s.s_size - s.s_zero);
        Outsect o{s.s_base, uint32_t(s.s_size + s.s_comm), off, flen, s.s_lign};
        wr_sect(&o, 1);
        off += flen;
    }
    if (drv.sflag != 0)
        sc.outhead.nchar = off + RELOCSIZE * sc.outhead.nrelo + NAMESIZE * sc.outhead.nname;
}

// A local common is placed after its section's contents and the commons
// placed before it, at the end of pass 0 and again, with the final sizes,
// at the end of pass 1 (for the name table and the code that refers to it
// in pass 2).  The commons count towards the section's 65535 bytes like
// reserved space; pass 1 reports the one that takes the section past them,
// at the line that declared it.
void commfinish()
{
    switchsect(0);
    if (drv.pass == 1) {
        for (int k = 0; k < sc.outhead.nsect; k++)
            sc.sect[k].s_comm = 0;
    }
    for (Common* cp = sc.commons; cp != nullptr; cp = cp->c_next) {
        Item* ip = cp->c_it;
        if ((ip->i_type & S_EXT) == 0 && drv.pass != 2) {
            int k = (ip->i_type & S_TYP) - S_MIN;
            if (k < 0 || k >= sc.outhead.nsect)
                assert2("comm6", 293);
            Section& s = sc.sect[k];
            if (drv.pass == 0) {
                cp->c_size = ip->i_valu;
                ip->i_type &= uint16_t(~S_COM);
            }
            cp->c_valu = ip->i_valu = s.s_size + s.s_comm;
            s.s_comm += cp->c_size;
            if (drv.pass == 1 && cp->c_valu <= 0xFFFF && s.s_size + s.s_comm > 0xFFFF)
                serrorat(cp->c_module.c_str(), cp->c_line, "section too large");
        }
        if (drv.pass == 0) {
            cp->c_valu = ip->i_valu;   // an external common's size
            continue;
        }
        if ((ip->i_type & S_EXT) && drv.pass == 1)
            ip->i_valu = sc.outhead.nname;
        newsymb(ip->i_name, ip->i_type, 0, cp->c_valu);
    }
    if (drv.pass == 0)
        return;
    for (int h = H_LOCAL; h < 2 * H_SIZE; h++) {
        for (Item* ip = lx.hashtab[h]; ip != nullptr; ip = ip->i_next) {
            if (ip->i_type != (S_UND | S_EXT))
                continue;
            if (drv.pass == 1)
                ip->i_valu = sc.outhead.nname;
            newsymb(ip->i_name, ip->i_type, 0, 0);
        }
    }
    if (drv.sflag & 040) {
        for (int k = 0; k < sc.outhead.nsect; k++) {
            Item* ip = sc.sect[k].s_item;
            newsymb(ip->i_name, uint16_t((S_MIN + k) | S_SCT), 0, ip->i_valu);
        }
    }
}

void stop()
{
    for (FILE** f : {&drv.tempfile, &drv.input}) {
        if (*f != nullptr)
            fclose(*f);
        *f = nullptr;
    }
    int status = drv.nerrors != 0 ? 1 : 0;
    if (drv.stophook != nullptr) {
        for (FILE** f : {&drv.outFile, &drv.listfile, &fold.ascptr, &fold.uitptr, &fold.inptr}) {
            if (*f != nullptr)
                fclose(*f);
            *f = nullptr;
        }
        wr_abandon();
        removeowned(status != 0);
        drv.stophook(status);
    }
    quit(status);
}

void orvanreset()
{
    drv.~Driver();
    new (&drv) Driver();
    sectreset();
    lexfree();
    lexreset();
    fold.includes.clear();
    fold.inclutel = 0;
    for (uint8_t*& b : bt.blocks) {
        free(b);
        b = nullptr;
    }
    bt = Bittab{};
    opnd = Operands{};
}

// The line map holds int line numbers; a "#" line can set the count beyond
// them, and the lines past that point are left out of the map rather than
// wrap to negative numbers.
void putline(long line, unsigned dot)
{
    if (line <= drv.lastline || line > INT_MAX)
        return;
    putlinepair(drv.outFile, int(line), int(dot));
    drv.lastline = line;
}
