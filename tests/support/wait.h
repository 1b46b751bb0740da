#pragma once

// The one way the tests wait for something outside them (a child process, a file another
// process writes) without an event loop; Qt tests wait with QTest::qWaitFor, which also
// delivers events. Every wait has a bound, so a thing that never happens fails the test instead
// of hanging it.

#include <chrono>
#include <thread>

namespace tandrel::test {

// Asks `done` until it returns true, then returns true; returns false once `bound` has passed.
// It is asked once more after the bound, so a slow machine's last chance is not lost.
template <typename Done>
bool waitUntil(Done&& done, std::chrono::milliseconds bound,
    std::chrono::milliseconds step = std::chrono::milliseconds(2))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(step);
    }
    return true;
}

} // namespace tandrel::test
