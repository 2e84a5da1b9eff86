// The host's memory and multi-thread suites as a misbehaving plug-in calls them.

#include <gtest/gtest.h>
#include <ofxMemory.h>
#include <ofxMultiThread.h>

#include <atomic>
#include <stdexcept>

#include "korvanta/ofxhost/host.h"

namespace korvanta::ofxhost {
namespace {

// Binds both suite tables once, by dereferencing what the host returns for version 1, and calls
// them through the same C function pointers a plug-in would use. The tests share nothing but these
// tables. Each checks the status that comes back, pairing wrong calls with valid ones on the same
// kind of handle.
const auto& memory = *static_cast<const OfxMemorySuiteV1*>(Host::suite(kOfxMemorySuite, 1));
const auto& threads = *static_cast<const OfxMultiThreadSuiteV1*>(Host::suite(kOfxMultiThreadSuite, 1));

TEST(MemorySuite, FreesOnlyWhatItHandedOutAndOnlyOnce) {
    void* block = nullptr;
    ASSERT_EQ(memory.memoryAlloc(nullptr, 64, &block), kOfxStatOK);
    int local = 0;
    EXPECT_EQ(memory.memoryFree(&local), kOfxStatErrBadHandle);
    EXPECT_EQ(memory.memoryFree(block), kOfxStatOK);
    EXPECT_EQ(memory.memoryFree(block), kOfxStatErrBadHandle);
}

TEST(MultiThreadSuite, MutexCallsRefuseHandlesItDidNotMakeOrHasDestroyed) {
    OfxMutexHandle m = nullptr;
    // The count of 1 creates the mutex already locked, which is why the first unlock succeeds
    // without a lock before it.
    ASSERT_EQ(threads.mutexCreate(&m, 1), kOfxStatOK);
    EXPECT_EQ(threads.mutexUnLock(m), kOfxStatOK);
    EXPECT_EQ(threads.mutexTryLock(m), kOfxStatOK);
    EXPECT_EQ(threads.mutexUnLock(m), kOfxStatOK);
    EXPECT_EQ(threads.mutexDestroy(m), kOfxStatOK);
    int other = 0;
    for (const auto h : {m, reinterpret_cast<OfxMutexHandle>(&other), OfxMutexHandle{}}) {
        EXPECT_EQ(threads.mutexLock(h), kOfxStatErrBadHandle);
        EXPECT_EQ(threads.mutexUnLock(h), kOfxStatErrBadHandle);
        EXPECT_EQ(threads.mutexTryLock(h), kOfxStatErrBadHandle);
        EXPECT_EQ(threads.mutexDestroy(h), kOfxStatErrBadHandle);
    }
}

TEST(MultiThreadSuite, EveryShareRunsAndAThrowingShareFailsTheCall) {
    std::atomic<int> ran = 0;
    const auto count = [](unsigned, unsigned, void* arg) { ++*static_cast<std::atomic<int>*>(arg); };
    EXPECT_EQ(threads.multiThread(count, 4, &ran), kOfxStatOK);
    EXPECT_EQ(ran, 4);

    for (const unsigned thrower : {0u, 2u}) {
        SCOPED_TRACE(thrower);
        // Static so that the lambda can read it without a capture; with a capture it would not
        // convert to the suite's plain function pointer.
        static unsigned s_thrower;
        s_thrower = thrower;
        ran = 0;
        const auto throws = [](unsigned index, unsigned, void* arg) {
            // Counted before the throw, so a total of 3 means that the throwing share ran and the
            // others were not cancelled.
            ++*static_cast<std::atomic<int>*>(arg);
            if (index == s_thrower) {
                throw std::runtime_error("share failed");
            }
        };
        EXPECT_EQ(threads.multiThread(throws, 3, &ran), kOfxStatFailed);
        EXPECT_EQ(ran, 3);
    }
}

}  // namespace
}  // namespace korvanta::ofxhost
