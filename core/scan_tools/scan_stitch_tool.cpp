// Point-to-plane iterated closest points: pairs each point of a movable surface with the nearest point
// of every other surface and back, drops the pairs whose residual stands out from the step's own,
// solves the linearised rigid step about the pairs' centroid and repeats until the step is within its
// noise: on a sample of the points first, then on all of them.
#include "core/scan_tools/scan_stitch_tool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>
#include <Eigen/SVD>

#include "core/math_median.h"
#include "core/scan_frame.h"
#include "core/scan_tools/stitch_surface.h"
#include "errors/rv_exception.h"

namespace ZELM {

namespace {

constexpr unsigned kProgressEvent = 1;
constexpr int kMaxSteps = 30;
// Steps end when the bounding-box corners move less than this (um), or less than the scatter that the
// residuals' noise alone gives them: a step within its own noise changes nothing that can be measured.
constexpr double kStepTolerance = 0.01;
constexpr double kPairSigmas = 3.0; // residual limit of a pair, in MAD-sigmas of the step's residuals
constexpr double kMadToSigma = 1.4826;
// On noise-free data the residuals shrink to rounding: the residual limit stays above this (um).
constexpr double kMinimumResidualLimit = 0.01;
constexpr double kMinimumPairSpacings = 2.0; // the pair distance limit never drops below this
// Directions of a step whose weight in the normal equations is below a share of the strongest stay
// unsolved: on a part that does not pin them (a ball's turns, a flat sheet's slides) the overlap then
// agrees by chance and noise, and solving them only drifts the scan. The share is this floor, or
// kNoiseWeights times the weight that the normals' own noise gives any direction, if more: a narrow
// part's roll, pinned by a short lever, keeps more weight than the noise gives it and is solved.
constexpr double kEigenRatio = 1e-6;
constexpr double kNoiseWeights = 3.0;
constexpr int kBisections = 50;
constexpr std::size_t kMinimumPairs = 6;
// Points of each surface that take part in a sampled step: enough that its noise is a small share of
// the motions the first steps make.
constexpr std::size_t kSampledPoints = 4096;
const double kNormalAgreement = std::cos(30.0 * M_PI / 180.0);

struct Rigid {
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
    Eigen::Vector3d translation = Eigen::Vector3d::Zero();

    Eigen::Vector3d operator()(const Eigen::Vector3d& p) const { return rotation * p + translation; }
    Rigid inverse() const { return {rotation.transpose(), -(rotation.transpose() * translation)}; }
    // This after `first`.
    Rigid after(const Rigid& first) const {
        return {rotation * first.rotation, rotation * first.translation + translation};
    }
};

// A point of the moved surface and the plane of its partner on another, or a point of another surface
// and the plane of its partner on the moved one: `at` is where the step moves the plane or the point,
// `residual` the moved surface's signed distance along `normal` ahead of the other.
struct Pair {
    Eigen::Vector3d at;
    Eigen::Vector3d normal;
    double residual;
};

// A rigid step about a centre: rotation vector and translation.
struct Step {
    Eigen::Vector3d centre = Eigen::Vector3d::Zero();
    Eigen::Vector3d rotation = Eigen::Vector3d::Zero();
    Eigen::Vector3d translation = Eigen::Vector3d::Zero();
    // The standard deviation of the farthest moved box corner, from the residuals' noise.
    double noise = 0.0;

    Rigid scaled(double factor) const {
        Rigid rigid;
        const Eigen::Vector3d omega = rotation * factor;
        const double angle = omega.norm();
        if (angle > 0.0) {
            rigid.rotation = Eigen::AngleAxisd(angle, omega / angle).toRotationMatrix();
        }
        rigid.translation = centre + translation * factor - rigid.rotation * centre;
        return rigid;
    }
};

// The directions of a step that stayed unsolved, as columns in the step's scaled unknowns (rotation
// times spread, translation) about the centre.
struct Held {
    Eigen::Matrix<double, 6, Eigen::Dynamic> basis = Eigen::Matrix<double, 6, 6>::Identity();
    Eigen::Vector3d centre = Eigen::Vector3d::Zero();
    double spread = 1.0;
};

// One call of stitchSurfaces: the prepared surfaces, their current poses and pair limits.
class StitchRun {
public:
    // `tick` is called every StitchSurface::kPointsPerTick points of pairing work.
    StitchRun(double movementLimit, std::vector<std::unique_ptr<StitchSurface>> surfaces,
              std::vector<bool> movable, StitchSurface::Tick tick)
        : limit_(movementLimit), surfaces_(std::move(surfaces)), movable_(std::move(movable)),
          poses_(surfaces_.size()), pairLimits_(surfaces_.size()), held_(surfaces_.size()),
          settledAt_(surfaces_.size(), kNotSettled), tick_(std::move(tick)) {
        double spacing = 0.0;
        for (const auto& surface : surfaces_) {
            spacing = std::max(spacing, surface->spacing());
        }
        minimumPairDistance_ = kMinimumPairSpacings * spacing;
        double normalNoise = 0.0;
        for (const auto& surface : surfaces_) {
            normalNoise = std::max(normalNoise, surface->normalNoise());
        }
        heldRatio_ = std::max(kEigenRatio, kNoiseWeights * normalNoise);
        std::fill(pairLimits_.begin(), pairLimits_.end(), std::max(limit_, minimumPairDistance_));
    }

    bool movable(std::size_t s) const { return movable_[s]; }
    std::size_t size() const { return surfaces_.size(); }
    // Steps begun in the current align, of at most maxSteps().
    int step() const { return step_; }
    static int maxSteps() { return kMaxSteps; }

    // Steps surface s against all others until its box corners settle: first on a sample of the points,
    // which brings it near its place at a fraction of the work, then on all of them, which alone decide
    // where it ends. A surface that settled with no step taken anywhere since would only repeat its last
    // step, which was within its noise.
    void align(std::size_t s) {
        if (settledAt_[s] == steps_) {
            return;
        }
        forgetPartners(s);
        if (sampled()) {
            stepUntilSettled(s, true);
        }
        switch (stepUntilSettled(s, false)) {
        case Outcome::Settled:
            settledAt_[s] = steps_;
            break;
        case Outcome::TooFewPairs:
            held_[s] = Held{};
            held_[s].centre =
                poses_[s](surfaces_[s]->size() > 0 ? surfaces_[s]->point(0) : Eigen::Vector3d::Zero());
            break;
        case Outcome::StepsUsedUp:
            break;
        }
    }

    std::vector<ScanStitchTool::HeldDirection> heldDirections() const {
        std::vector<ScanStitchTool::HeldDirection> described;
        for (std::size_t s = 0; s < surfaces_.size(); ++s) {
            if (movable_[s]) {
                describe(s, held_[s], described);
            }
        }
        return described;
    }

    // Points move only here, once everything else has succeeded.
    void applyPoses() const {
        for (std::size_t s = 0; s < surfaces_.size(); ++s) {
            if (!movable_[s]) {
                continue;
            }
            const Rigid& pose = poses_[s];
            for (_ScanFrame<double>* frame : surfaces_[s]->surface().frames) {
                if (frame == nullptr || !frame->hasScanLine()) {
                    continue;
                }
                for (_ScanPoint<double>* point : frame->getScanLine()->points) {
                    const MathVector& p = point->position().getCoordinates();
                    const Eigen::Vector3d moved = pose(Eigen::Vector3d(p.x, p.y, p.z));
                    point->position().setCoordinates(moved.x(), moved.y(), moved.z());
                }
            }
        }
    }

private:
    enum class Outcome { Settled, StepsUsedUp, TooFewPairs };

    // Steps surface s, on the sample of the points or on all, until a step moves its box corners less
    // than its noise. A sample with too few pairs leaves the work to all points.
    Outcome stepUntilSettled(std::size_t s, bool sample) {
        for (step_ = 0; step_ < kMaxSteps; ++step_) {
            findPairs(s, sample);
            const double sigma = trimPairs();
            if (pairs_.size() < kMinimumPairs) {
                return Outcome::TooFewPairs;
            }
            const Step solved = solveStep(s, sigma);
            pairLimits_[s] = std::max(kPairSigmas * sigma, minimumPairDistance_);
            const double moved = moveWithinLimit(s, solved);
            ++steps_;
            if (moved < std::max(kStepTolerance, solved.noise)) {
                return Outcome::Settled;
            }
        }
        return Outcome::StepsUsedUp;
    }

    // Every kth point pairs in a sampled step, k chosen so some kSampledPoints of a surface take part.
    static std::size_t sampleStride(const StitchSurface& surface) {
        return std::max<std::size_t>(1, surface.size() / kSampledPoints);
    }

    bool sampled() const {
        return std::any_of(surfaces_.begin(), surfaces_.end(),
                           [](const auto& surface) { return sampleStride(*surface) > 1; });
    }

    // Of the aligned surface's pairings with surface o, one way (`sign` +1) or back: each point's partner
    // at the last step, which the next step starts its search from.
    std::vector<std::size_t>& partners(std::size_t o, double sign) {
        return partners_[2 * o + (sign > 0.0 ? 0 : 1)];
    }

    void forgetPartners(std::size_t s) {
        partners_.resize(2 * surfaces_.size());
        for (std::size_t o = 0; o < surfaces_.size(); ++o) {
            if (o != s) {
                partners(o, 1.0).assign(surfaces_[s]->size(), StitchSurface::kNoPoint);
                partners(o, -1.0).assign(surfaces_[o]->size(), StitchSurface::kNoPoint);
            }
        }
    }

    // Both ways: the moved surface's points against the others' planes, and the others' points against
    // the moved surface's planes, so the bias of a plane's curvature on one side meets its opposite.
    void findPairs(std::size_t s, bool sample) {
        pairs_.clear();
        for (std::size_t o = 0; o < surfaces_.size(); ++o) {
            if (o != s) {
                pairWith(s, o, 1.0, sample);
                pairWith(o, s, -1.0, sample);
            }
        }
    }

    // Each point of surface `from` (or of its sample) with the nearest point of surface `to`, within
    // the pair limit of the moved surface; `sign` is +1 when `from` is the moved surface, -1 when `to`
    // is. The sample stays the same from step to step: steps on other points would differ by the
    // sample's noise and never settle.
    void pairWith(std::size_t from, std::size_t to, double sign, bool sample) {
        const StitchSurface& source = *surfaces_[from];
        const StitchSurface& target = *surfaces_[to];
        const std::size_t moved = sign > 0.0 ? from : to;
        const double limitSquared = pairLimits_[moved] * pairLimits_[moved];
        const Rigid toTarget = poses_[to].inverse().after(poses_[from]);
        const std::size_t stride = sample ? sampleStride(source) : 1;
        std::vector<std::size_t>& partner = partners(sign > 0.0 ? to : from, sign);
        // A point that has no partner yet starts from the last one found: the points come in scan order,
        // so its neighbour's partner lies near its own.
        std::size_t last = StitchSurface::kNoPoint;
        for (std::size_t i = 0; i < source.size(); i += stride) {
            if (tick_ && ++ticked_ % StitchSurface::kPointsPerTick == 0) {
                tick_();
            }
            if (!source.hasNormal(i)) {
                continue;
            }
            std::size_t t = 0;
            double squaredDistance = 0.0;
            const std::size_t hint = partner[i] != StitchSurface::kNoPoint ? partner[i] : last;
            if (!target.nearest(toTarget(source.point(i)), limitSquared, hint, t, squaredDistance)) {
                continue;
            }
            partner[i] = last = t;
            if (target.onBorder(t) || !target.hasNormal(t) ||
                std::abs((toTarget.rotation * source.normal(i)).dot(target.normal(t))) < kNormalAgreement) {
                continue;
            }
            const Eigen::Vector3d p = poses_[from](source.point(i));
            const Eigen::Vector3d q = poses_[to](target.point(t));
            const Eigen::Vector3d n = poses_[to].rotation * target.normal(t);
            // The other's plane moves with `to` where `to` is the moved one, which to first order moves `p`
            // the opposite way: either way the step acts at `p`.
            pairs_.push_back({p, n, sign * (p - q).dot(n)});
        }
    }

    // Drops the pairs whose residual lies beyond kPairSigmas MAD-sigmas of the step's residuals: pairs
    // across a crease or off the edge of the other surface's coverage. Returns that sigma.
    double trimPairs() {
        residuals_.clear();
        for (const Pair& pair : pairs_) {
            residuals_.push_back(std::abs(pair.residual));
        }
        const double sigma = std::max(residuals_.empty() ? 0.0 : kMadToSigma * _median(residuals_),
                                      kMinimumResidualLimit / kPairSigmas);
        std::erase_if(pairs_, [limit = kPairSigmas * sigma](const Pair& pair) {
            return std::abs(pair.residual) > limit;
        });
        return sigma;
    }

    // Linearised point-to-plane least squares about the pairs' centroid, the rotation scaled by the
    // pairs' spread so the six unknowns weigh alike; directions the overlap does not fix stay at 0.
    Step solveStep(std::size_t s, double sigma) {
        Held& held = held_[s];
        Step step;
        for (const Pair& pair : pairs_) {
            step.centre += pair.at;
        }
        step.centre /= static_cast<double>(pairs_.size());
        double spread = 0.0;
        for (const Pair& pair : pairs_) {
            spread += (pair.at - step.centre).squaredNorm();
        }
        spread = std::sqrt(spread / static_cast<double>(pairs_.size()));
        if (!(spread > 0.0)) {
            spread = 1.0;
        }
        Eigen::Matrix<double, 6, 6> normal = Eigen::Matrix<double, 6, 6>::Zero();
        Eigen::Matrix<double, 6, 1> right = Eigen::Matrix<double, 6, 1>::Zero();
        Eigen::Matrix<double, 6, 1> row;
        for (const Pair& pair : pairs_) {
            row.head<3>() = ((pair.at - step.centre) / spread).cross(pair.normal);
            row.tail<3>() = pair.normal;
            normal.noalias() += row * row.transpose();
            right -= row * pair.residual;
        }
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 6, 6>> solver(normal);
        const auto& values = solver.eigenvalues();
        const double largest = values[5];
        Eigen::Matrix<double, 6, 1> solution = Eigen::Matrix<double, 6, 1>::Zero();
        Eigen::Matrix<double, 6, 6> covariance = Eigen::Matrix<double, 6, 6>::Zero();
        int unsolved = 0;
        for (int k = 0; k < 6; ++k) {
            if (values[k] > heldRatio_ * largest) {
                const auto direction = solver.eigenvectors().col(k);
                solution += direction * (direction.dot(right) / values[k]);
                covariance.noalias() += direction * direction.transpose() * (sigma * sigma / values[k]);
            } else {
                ++unsolved;
            }
        }
        // Eigenvalues ascend, so the unsolved directions are the first columns.
        held.basis = solver.eigenvectors().leftCols(unsolved);
        held.centre = step.centre;
        held.spread = spread;
        step.rotation = solution.head<3>() / spread;
        step.translation = solution.tail<3>();
        for (const Eigen::Vector3d& corner : surfaces_[s]->boxCorners()) {
            // A corner moves by the turn (scaled by the spread) about the centre plus the shift.
            Eigen::Matrix<double, 3, 6> motion;
            const Eigen::Vector3d lever = (poses_[s](corner) - step.centre) / spread;
            motion.leftCols<3>() << 0.0, lever.z(), -lever.y(), -lever.z(), 0.0, lever.x(), lever.y(),
                -lever.x(), 0.0;
            motion.rightCols<3>().setIdentity();
            step.noise = std::max(step.noise, std::sqrt((motion * covariance * motion.transpose()).trace()));
        }
        return step;
    }

    // Applies the step, cut by bisection where a box corner would leave the movement limit about its
    // start; returns how far the corners moved.
    double moveWithinLimit(std::size_t s, const Step& step) {
        const auto& corners = surfaces_[s]->boxCorners();
        const Rigid& pose = poses_[s];
        const auto within = [&](double factor) {
            const Rigid moved = step.scaled(factor).after(pose);
            return std::all_of(corners.begin(), corners.end(),
                               [&](const Eigen::Vector3d& c) { return (moved(c) - c).norm() <= limit_; });
        };
        double factor = 1.0;
        if (!within(1.0)) {
            double low = 0.0;
            double high = 1.0;
            for (int i = 0; i < kBisections; ++i) {
                const double middle = 0.5 * (low + high);
                (within(middle) ? low : high) = middle;
            }
            factor = low;
        }
        const Rigid moved = step.scaled(factor).after(pose);
        double movement = 0.0;
        for (const Eigen::Vector3d& c : corners) {
            movement = std::max(movement, (moved(c) - pose(c)).norm());
        }
        poses_[s] = moved;
        return movement;
    }

    // Pure translations first (the combinations without a turn), then the turns, each about the axis
    // it has once the held translations are taken out.
    static void describe(std::size_t s, const Held& held, std::vector<ScanStitchTool::HeldDirection>& out) {
        if (held.basis.cols() == 0) {
            return;
        }
        const Eigen::JacobiSVD<Eigen::MatrixXd> svd(held.basis.topRows<3>(), Eigen::ComputeFullV);
        const Eigen::MatrixXd combined = held.basis * svd.matrixV();
        const Eigen::VectorXd& turns = svd.singularValues();
        std::vector<Eigen::Vector3d> translations;
        for (Eigen::Index k = 0; k < combined.cols(); ++k) {
            if (k >= turns.size() || turns[k] < kPureTranslation) {
                translations.push_back(combined.col(k).tail<3>().normalized());
            }
        }
        for (const Eigen::Vector3d& t : translations) {
            out.push_back({s, false, toMath(canonical(t)), toMath(held.centre)});
        }
        for (Eigen::Index k = 0; k < combined.cols() && k < turns.size(); ++k) {
            if (turns[k] < kPureTranslation) {
                continue;
            }
            const Eigen::Vector3d omega = combined.col(k).head<3>() / held.spread;
            Eigen::Vector3d shift = combined.col(k).tail<3>();
            for (const Eigen::Vector3d& t : translations) {
                shift -= t * t.dot(shift);
            }
            const Eigen::Vector3d point = held.centre + omega.cross(shift) / omega.squaredNorm();
            out.push_back({s, true, toMath(canonical(omega.normalized())), toMath(point)});
        }
    }

    // Of a direction and its opposite, the one whose largest component is positive.
    static Eigen::Vector3d canonical(const Eigen::Vector3d& v) {
        Eigen::Index largest = 0;
        v.cwiseAbs().maxCoeff(&largest);
        return v[largest] < 0.0 ? Eigen::Vector3d(-v) : v;
    }

    static MathVector toMath(const Eigen::Vector3d& v) { return MathVector(v.x(), v.y(), v.z()); }

    // A held combination whose turn has less than this share of it is reported as a translation.
    static constexpr double kPureTranslation = 0.2;

    double limit_;
    std::vector<std::unique_ptr<StitchSurface>> surfaces_;
    std::vector<bool> movable_;
    std::vector<Rigid> poses_;
    std::vector<double> pairLimits_;
    double minimumPairDistance_ = 0.0;
    double heldRatio_ = kEigenRatio;
    std::vector<Pair> pairs_;
    // Per pairing direction of the surface being aligned: each point's partner at its last step.
    std::vector<std::vector<std::size_t>> partners_;
    std::vector<double> residuals_;
    std::vector<Held> held_;
    // Steps taken on all surfaces so far, and that count when each surface last settled.
    static constexpr std::size_t kNotSettled = ~std::size_t{0};
    std::size_t steps_ = 0;
    std::vector<std::size_t> settledAt_;
    StitchSurface::Tick tick_;
    std::size_t ticked_ = 0;
    int step_ = 0;
};

std::size_t pointCount(const _ScanSurface<double>& surface) {
    std::size_t count = 0;
    for (const _ScanFrame<double>* frame : surface.frames) {
        if (frame != nullptr && frame->hasScanLine()) {
            count += frame->getScanLine()->points.size();
        }
    }
    return count;
}

} // namespace

ScanStitchTool::ScanStitchTool(double movementLimit) : movementLimit_(movementLimit) {
    if (!(movementLimit >= 0.0)) {
        throw EScanException("Stitch tool: the movement limit must not be negative");
    }
}

void ScanStitchTool::addSurfacePointer(_ScanSurface<double>* surface, bool fixed) {
    if (surface == nullptr || std::any_of(surfaces_.begin(), surfaces_.end(),
                                          [&](const Entry& e) { return e.surface == surface; })) {
        return;
    }
    surfaces_.push_back({surface, fixed});
}

void ScanStitchTool::attach(const ProgressCallback& callback, unsigned mask) {
    for (Observer& observer : observers_) {
        if (observer.callback == callback) {
            observer.mask |= mask;
            return;
        }
    }
    observers_.push_back({callback, mask});
}

void ScanStitchTool::detach(const ProgressCallback& callback, unsigned mask) {
    for (Observer& observer : observers_) {
        if (observer.callback == callback) {
            observer.mask &= ~mask;
        }
    }
    std::erase_if(observers_, [](const Observer& o) { return o.mask == 0; });
}

void ScanStitchTool::notifyProgress(int position) const {
    // A copy, so an observer may attach or detach while it is being called.
    const std::vector<Observer> observers = observers_;
    for (const Observer& observer : observers) {
        if ((observer.mask & kProgressEvent) != 0) {
            observer.callback(kProgressEvent, position);
        }
    }
}

void ScanStitchTool::stitchSurfaces(int maxIterations, StitchMethod method) {
    if (maxIterations < 0) {
        throw EScanException("Stitch tool: the number of iterations must not be negative");
    }
    if (method != PointToPlane) {
        throw EScanException("Stitch tool: unknown stitch method");
    }
    held_.clear();
    notifyProgress(0);
    const bool anyFixed =
        std::any_of(surfaces_.begin(), surfaces_.end(), [](const Entry& e) { return e.fixed; });
    // Positions: preparation fills the first kPreparedShare, the iterations the rest in equal slots
    // per moved surface; the work inside calls back often, with the position it has reached.
    constexpr int kPreparedShare = 20;
    int position = 0;
    std::vector<std::unique_ptr<StitchSurface>> prepared;
    std::vector<bool> movable;
    for (std::size_t s = 0; s < surfaces_.size(); ++s) {
        // Within a surface's slot, each tick stands for kPointsPerTick points of its preparation.
        const double slotStart =
            static_cast<double>(kPreparedShare * s) / static_cast<double>(surfaces_.size());
        const double slot = static_cast<double>(kPreparedShare) / static_cast<double>(surfaces_.size());
        const double points =
            static_cast<double>(std::max<std::size_t>(pointCount(*surfaces_[s].surface), 1));
        std::size_t ticks = 0;
        const StitchSurface::Tick tick = [&] {
            const double share = std::min(1.0, static_cast<double>(++ticks * kPointsPerProgress) / points);
            position = std::max(position, static_cast<int>(slotStart + slot * share));
            notifyProgress(position);
        };
        prepared.push_back(std::make_unique<StitchSurface>(*surfaces_[s].surface, tick));
        movable.push_back(anyFixed ? !surfaces_[s].fixed : s != 0);
        position = static_cast<int>(kPreparedShare * (s + 1) / surfaces_.size());
        notifyProgress(position);
    }
    std::size_t movableCount = 0;
    for (const bool m : movable) {
        movableCount += m ? 1 : 0;
    }
    const std::size_t total = static_cast<std::size_t>(maxIterations) * movableCount;
    std::size_t done = 0;
    const StitchRun* running = nullptr;
    const auto reached = [&] {
        const double inSlot = static_cast<double>(running->step()) / StitchRun::maxSteps();
        return kPreparedShare +
               static_cast<int>((100 - kPreparedShare) * (static_cast<double>(done) + inSlot) /
                                static_cast<double>(total));
    };
    StitchRun run(movementLimit_, std::move(prepared), std::move(movable), [&] {
        position = std::max(position, reached());
        notifyProgress(position);
    });
    running = &run;
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        for (std::size_t s = 0; s < run.size(); ++s) {
            if (!run.movable(s)) {
                continue;
            }
            run.align(s);
            ++done;
            position = static_cast<int>(kPreparedShare + (100 - kPreparedShare) * done / total);
            notifyProgress(position);
        }
    }
    run.applyPoses();
    if (done == 0) {
        notifyProgress(100);
    }
    if (done > 0) {
        held_ = run.heldDirections();
    }
}

} // namespace ZELM
