/*
 * Checks how coroutine sequences start, wait, resume and end along with the component that owns
 * them. A test starts a Host coroutine through StartSequence, moves game time with Advance or
 * Step, then reads the marks and flags the coroutine left in the host. A frame lasts 1/60 s, so
 * timed checks allow one frame of lateness. Because coroutines and their locals write into their
 * owner, several tests deal with what happens when that owner is switched off or destroyed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct Host : Behaviour {
    std::vector<double> marks;  // game time at each step
    bool finished = false;
    bool unwound = false;

    Sequence WaitTwo() {
        marks.push_back(Time::time);
        co_await Wait(2.0);
        marks.push_back(Time::time);
        finished = true;
    }
    // Does not end by itself, so the guard's destructor runs only when the suspended coroutine
    // frame is destroyed. That makes unwound the sign that locals were cleaned up. The flag points
    // into the host, which must therefore outlive the frame.
    Sequence Forever() {
        struct Guard {
            bool* flag;
            ~Guard() { *flag = true; }
        } guard{&unwound};
        for (;;) {
            co_await NextFrame();
            marks.push_back(Time::time);
        }
    }
    // Records the frame number instead of the time, as a wait of zero is judged by which frame it
    // resumes in.
    Sequence ZeroWait() {
        co_await Wait(0.0);
        marks.push_back(static_cast<double>(Time::frameCount));
    }
    Sequence Throws() {
        co_await NextFrame();
        throw std::runtime_error("sequence broke");
    }
    Sequence Child() {
        co_await Wait(1.0);
        marks.push_back(Time::time);
    }
    Sequence Parent() {
        co_await Child();
        marks.push_back(Time::time);
        finished = true;
    }
};

// Members are built in order, so world must stay declared before host, whose initializer uses it.
struct SequenceTest : ::testing::Test {
    TestWorld world;
    Host& host = world.CreateWith<Host>("Host");
};

}  // namespace

TEST_F(SequenceTest, RunsAtOnceUpToItsFirstWaitThenResumesAfterTwoSeconds) {
    host.StartSequence(host.WaitTwo());
    ASSERT_EQ(host.marks.size(), 1u);  // the first step ran inside StartSequence
    world.Advance(1.9);
    EXPECT_FALSE(host.finished);
    // 1.9 + 0.2 passes the two-second mark by a margin larger than a frame, so rounding in the
    // summed steps cannot decide the result.
    world.Advance(0.2);
    EXPECT_TRUE(host.finished);
    EXPECT_NEAR(host.marks[1] - host.marks[0], 2.0, 1.0 / 60 + 1e-6);
}

TEST_F(SequenceTest, TimeScaleZeroHoldsTheWaitAndItEndsTwoScaledSecondsLater) {
    host.StartSequence(host.WaitTwo());
    world.Advance(0.5);
    Time::timeScale = 0.0f;
    world.Step(600);  // ten real seconds paused
    EXPECT_FALSE(host.finished);
    Time::timeScale = 1.0f;
    const double resumedAt = Time::time;
    // Half a second ran before the pause, so 1.4 more makes 1.9 and the wait still holds. The next
    // 0.2 makes 2.1 and ends it.
    world.Advance(1.4);
    EXPECT_FALSE(host.finished);
    world.Advance(0.2);
    EXPECT_TRUE(host.finished);
    EXPECT_NEAR(host.marks[1] - resumedAt, 1.5, 1.0 / 60 + 1e-6);  // 0.5 s ran before the pause
}

TEST_F(SequenceTest, WaitOfZeroResumesOnTheNextFrame) {
    const auto started = Time::frameCount;
    host.StartSequence(host.ZeroWait());
    EXPECT_TRUE(host.marks.empty());
    world.Step();
    ASSERT_EQ(host.marks.size(), 1u);
    EXPECT_EQ(host.marks[0], static_cast<double>(started + 1));
}

TEST_F(SequenceTest, DestroyedOwnerNeverResumesAndItsFrameIsUnwound) {
    host.StartSequence(host.Forever());
    world.Step(3);
    EXPECT_EQ(host.marks.size(), 3u);
    // Static because a local struct cannot use its function's automatic variables. It is set to
    // zero separately, since the initial value applies only once per process.
    static int resumesAfterDeath;
    resumesAfterDeath = 0;
    struct Probe : Behaviour {
        Sequence Run() {
            for (;;) {
                co_await NextFrame();
                ++resumesAfterDeath;
            }
        }
    };
    auto& probe = world.CreateWith<Probe>("Probe");
    probe.StartSequence(probe.Run());
    DestroyImmediate(probe.gameObject());
    world.Step(5);
    EXPECT_EQ(resumesAfterDeath, 0);
    EXPECT_EQ(world.engine().runningSequences(), 1u);  // only the host's remains
}

TEST_F(SequenceTest, DeactivationStopsSequencesButDisablingTheComponentDoesNot) {
    host.StartSequence(host.Forever());
    host.SetEnabled(false);
    world.Step(2);
    EXPECT_EQ(host.marks.size(), 2u);
    host.gameObject().SetActive(false);
    // Either outcome is accepted right after deactivation: the frame is already destroyed, or it
    // is still counted until a later step. The checks at the end require it to be gone.
    EXPECT_TRUE(host.unwound || world.engine().runningSequences() == 1u);
    world.Step(2);
    host.gameObject().SetActive(true);
    world.Step(2);
    // Still the two marks from before: switching the object back on does not revive a stopped
    // sequence.
    EXPECT_EQ(host.marks.size(), 2u);
    EXPECT_TRUE(host.unwound);
    EXPECT_EQ(world.engine().runningSequences(), 0u);
}

TEST_F(SequenceTest, ExceptionEndsOnlyThatSequence) {
    host.StartSequence(host.Throws());
    host.StartSequence(host.WaitTwo());
    world.Advance(2.1);
    EXPECT_TRUE(world.ErrorLogged("sequence broke"));
    EXPECT_TRUE(world.ErrorLogged("Host"));
    EXPECT_TRUE(host.finished);
}

TEST_F(SequenceTest, AwaitingAChildWaitsForItsEnd) {
    host.StartSequence(host.Parent());
    world.Advance(0.9);
    EXPECT_FALSE(host.finished);
    world.Advance(0.3);
    EXPECT_TRUE(host.finished);
    ASSERT_EQ(host.marks.size(), 2u);
    // The child's mark and the parent's next one may be at most a frame apart, so awaiting a child
    // adds no wait of its own beyond that.
    EXPECT_LE(host.marks[1] - host.marks[0], 1.0 / 60 + 1e-6);
}

TEST_F(SequenceTest, StartingOnAnInactiveObjectIsLoggedAndRunsNothing) {
    host.gameObject().SetActive(false);
    auto h = host.StartSequence(host.WaitTwo());
    // The caller still gets a handle it can read, already marked done, so code waiting on it would
    // not hang.
    EXPECT_TRUE(h->done);
    EXPECT_TRUE(host.marks.empty());
    EXPECT_TRUE(world.ErrorLogged("inactive"));
}

TEST_F(SequenceTest, UnscaledWaitRunsWhilePaused) {
    struct U : Behaviour {
        bool done = false;
        Sequence Run() {
            co_await WaitUnscaled(1.0);
            done = true;
        }
    };
    auto& u = world.CreateWith<U>("U");
    u.StartSequence(u.Run());
    Time::timeScale = 0.0f;
    // 61 frames of 1/60 s are about 1.017 s, one frame more than the wait needs, which absorbs
    // rounding.
    world.Step(61);
    EXPECT_TRUE(u.done);
}

namespace {
// Frees its owner from inside its own coroutine. The code after DestroyImmediate still runs up to
// the next co_await, and after stays 0 if the sequence is not resumed from there.
struct SelfDestroyer : Behaviour {
    static inline int after = 0;
    Sequence Run() {
        co_await NextFrame();
        DestroyImmediate(gameObject());  // the frame is freed once it suspends, never under itself
        co_await NextFrame();
        ++after;
    }
};
}  // namespace

TEST_F(SequenceTest, ASequenceMayDestroyItsOwnOwnerAndItsLocalsNeverOutliveTheOwner) {
    host.StartSequence(host.Forever());
    // Destroy is deferred, so host stays valid until the Step below. After that the reference
    // dangles, and the rest of the test uses a new object.
    Destroy(host.gameObject());
    world.Step();  // the guard's destructor writes into the host: it must run before the host is freed
    SelfDestroyer::after = 0;
    auto& s = world.CreateWith<SelfDestroyer>("S");
    s.StartSequence(s.Run());
    world.Step(4);
    EXPECT_EQ(SelfDestroyer::after, 0);
    EXPECT_EQ(world.engine().runningSequences(), 0u);
}
