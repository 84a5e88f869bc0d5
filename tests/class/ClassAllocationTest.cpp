// The live figures go out every quarter second of a run without taking memory from the heap:
// the message is written into the link's own buffer and handed to the socket as it is.
// Counted by replacing the global allocation functions of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ClassSupport.hpp"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// The replaced pair takes from and returns to malloc; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace class_test;

TEST(ClassAllocation, SendingTheLiveFiguresAllocatesNothing) {
    ClassApp c;
    c.sockets.keepTexts(false);
    c.join();
    c.m.openMeter();
    c.welcomed(4);
    // On the start page, so that every live message of these frames is the test's own.
    c.m.advance(1000);
    cpr::ClassLink& link = c.link();
    const std::size_t sentBefore = c.relay().sentCount;
    const cpr::LiveFigures figures{.elapsedTenths = 1234,
                                   .rate = 112,
                                   .depthTenths = 54,
                                   .recoil = true,
                                   .pauseTenths = std::nullopt};
    long counted = 0;
    for (int frame = 0; frame < 600; ++frame) {
        c.m.platform().frame();
        allocations = 0;
        counting = true;
        link.live(figures);
        counting = false;
        counted += allocations.load();
    }
    EXPECT_EQ(counted, 0);
    // Ten seconds of frames: one message a quarter second.
    EXPECT_EQ(c.relay().sentCount - sentBefore, 40u);
}

}  // namespace
