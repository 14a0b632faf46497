#pragma once

#include <chrono>
#include <functional>

#include "app/user_interface.h"

// Paces a long command that runs on the user-interface thread: from the start the user interface is
// kept answering a few times a second, and once the work has taken about a second the progress bar
// appears and follows it, so short work shows no flashing bar. The bar goes with the object.
class ResponsiveWork {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds kAnswerEvery{100};
    static constexpr std::chrono::milliseconds kBarAfter{1000};

    ResponsiveWork(UserInterface& ui, Clock clock);
    ~ResponsiveWork();
    ResponsiveWork(const ResponsiveWork&) = delete;
    ResponsiveWork& operator=(const ResponsiveWork&) = delete;

    // The share of the work done, 0..1; cheap enough to call for every scan line.
    void update(double done);

private:
    UserInterface& ui_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point answered_;
    bool barShown_ = false;
};
