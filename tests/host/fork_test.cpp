// Call 2 end to end: programs/fork.s assembled by the real orvan and run by
// kolpa.  After the fork the parent and the child each change a byte of
// their memory, and each shows the byte the other one changed once that
// change is surely made (the program waits on files the other process
// creates); both must still show the value from before the fork.
#include "fixture.h"
#include "subprocess.h"

namespace {

class Fork : public HostTest {};

TEST_F(Fork, NeitherProcessSeesTheOthersLaterWrites)
{
    writefile("fork.s", readfile(HOSTPROGRAMS "/fork.s"));
    Ran a = runprocess(dir, {ORVAN, "fork.s"});
    ASSERT_EQ(0, a.status) << a.err;
    Ran r = runprocess(dir, {KOLPA, "fork"});
    // "child saw P": the child saw the parent's write; "parent saw C": the
    // parent saw the child's.
    EXPECT_EQ("child saw A\nparent saw A\n", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

}  // namespace
