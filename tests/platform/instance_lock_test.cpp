/*
 * Checks that an InstanceLock, given a name and a directory, admits one holder at a time. A second
 * object in the same process is refused, and so is one in a forked process, until the first
 * releases the lock or its process exits. The lock file is dir()/.PALVORIN.lock whatever the
 * environment says. Different names don't collide. A symbolic link planted at the lock file's
 * place makes acquisition fail without creating its target.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace palvorin::platform {
namespace {

class InstanceLockTest : public test::TempDirTest {};

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilRelease) {
    InstanceLock first("PALVORIN", dir());
    InstanceLock second("PALVORIN", dir());
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(InstanceLockTest, OtherProcessIsRefusedAndLockDiesWithTheHolder) {
    InstanceLock mine("PALVORIN", dir());
    ASSERT_TRUE(mine.tryAcquire());
    // The child reports only by exit status: 0 means it was refused, as wanted, and 1 that it got
    // the lock too. _exit skips the atexit handlers and stdio flushing the forked copy inherited
    // from the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock theirs("PALVORIN", dir());
        ::_exit(theirs.tryAcquire() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a second process got the lock";

    // A holder that ends without releasing frees the lock.
    mine.release();
    // The lock was released just before, so this child can take it and exit while still holding
    // it. The parent's tryAcquire below then succeeds only if that exit freed the lock.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        InstanceLock theirs("PALVORIN", dir());
        ::_exit(theirs.tryAcquire() ? 0 : 1);  // exits holding it
    }
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(mine.tryAcquire());
}

// Nothing of the environment decides where the lock is: only the directory.
TEST_F(InstanceLockTest, SameDirectoryMeetsTheHolderWhateverTheEnvironment) {
    InstanceLock mine("PALVORIN", dir());
    ASSERT_TRUE(mine.tryAcquire());
    EXPECT_EQ(mine.file(), dir() / ".PALVORIN.lock");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        ::setenv("TMPDIR", "/nonexistent", 1);
        // heldElsewhere tells a refusal caused by another holder apart from other failures; the
        // symlink test below is refused with heldElsewhere false.
        InstanceLock theirs("PALVORIN", dir());
        ::_exit(!theirs.tryAcquire() && theirs.heldElsewhere() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a start with another environment got the lock";
}

TEST_F(InstanceLockTest, DifferentNamesDoNotConflict) {
    InstanceLock a("PALVORIN", dir());
    InstanceLock b("OTHER", dir());
    EXPECT_TRUE(a.tryAcquire());
    EXPECT_TRUE(b.tryAcquire());
}

TEST_F(InstanceLockTest, LinkPlantedAtTheLockFileIsNotFollowed) {
    InstanceLock lock("PALVORIN", dir());
    std::filesystem::create_symlink(dir() / "target", lock.file());
    // The link points at a file that doesn't exist. Acquisition fails, isn't reported as held
    // elsewhere, and the target is never created, so the link wasn't followed.
    EXPECT_FALSE(lock.tryAcquire());
    EXPECT_FALSE(lock.heldElsewhere());
    EXPECT_FALSE(std::filesystem::exists(dir() / "target"));
}

}  // namespace
}  // namespace palvorin::platform
