/*
 * Throttles progress calls: the interface is answered at most once per kAnswerEvery, counted from
 * construction, and the bar starts only once kBarAfter has passed since then.
 */
#include "app/responsive_work.h"

#include <algorithm>
#include <cmath>
#include <utility>

ResponsiveWork::ResponsiveWork(UserInterface& ui, Clock clock)
    : ui_(ui), clock_(std::move(clock)), started_(clock_()), answered_(started_) {}

ResponsiveWork::~ResponsiveWork() {
    if (barShown_) {
        ui_.endProgress();
    }
}

void ResponsiveWork::update(double done) {
    const auto now = clock_();
    if (now - answered_ < kAnswerEvery) {
        return;
    }
    answered_ = now;
    ui_.keepResponsive();
    if (!barShown_ && now - started_ >= kBarAfter) {
        ui_.beginProgress();
        barShown_ = true;
    }
    if (barShown_) {
        // A share of 0.456 gives lround(45.6) = 46; shares outside 0..1 are clamped first.
        ui_.setProgress(static_cast<int>(std::lround(100.0 * std::clamp(done, 0.0, 1.0))));
    }
}
