// Downhill simplex (Nelder-Mead) minimiser with restarts from the best vertex.
#include "platform/zelmgeom/downhill_simplex.h"

#include <cmath>
#include <utility>
#include <vector>

namespace ZELM {

namespace {

// These factors are used through pointOnRay. With centroid 0 and worst vertex 1, reflection gives
// -1, expansion -2, an outside contraction -0.5 and an inside one 0.5.
constexpr double kReflection = 1.0;
constexpr double kExpansion = 2.0;
constexpr double kContraction = 0.5;
constexpr double kShrink = 0.5;

// Not "at least ftol", so that a spread of 0 / 0 ends the search too.
bool stillSpread(double high, double low, double ftol) {
    // For high 1.1 and low 1.0 the spread is 2 * 0.1 / 2.1, about 0.095, so an ftol of 0.1 ends
    // the search.
    const double spread = 2.0 * std::abs(high - low) / (std::abs(high) + std::abs(low));
    return spread >= ftol;
}

// Works in place on the caller's rows and values, counting every objective call against one limit
// shared by the first run and all restarts.
class SimplexSearch {
public:
    // The objective is kept by reference, so it must outlive the search, as the argument of
    // _downHillSimplexSearch does.
    SimplexSearch(double** simplex, double* values, int ndim, double ftol,
                  const CBFunctor1wRet<double*, double>& objective, int maxEvaluations)
        : simplex_(simplex), values_(values), n_(ndim), ftol_(ftol), objective_(objective),
          maxEvaluations_(maxEvaluations), centroid_(ndim), trial_(ndim), second_(ndim) {}

    int evaluations() const { return evaluations_; }

    // One Nelder-Mead run on the simplex as it stands.
    void run() {
        while (true) {
            // Ranking comes first on each pass because the last step may have replaced the worst
            // vertex or shrunk them all; the limit check asks for the one evaluation the
            // reflection needs.
            const Order order = rank();
            if (!stillSpread(values_[order.high], values_[order.low], ftol_) || !mayEvaluate(1))
                return;
            if (!step(order))
                return;
        }
    }

    // Row 0 takes the best vertex and its value.
    void bestToFront() {
        int best = 0;
        for (int i = 1; i <= n_; ++i)
            if (values_[i] < values_[best])
                best = i;
        if (best != 0) {
            std::swap(simplex_[0], simplex_[best]);
            std::swap(values_[0], values_[best]);
        }
    }

    // A new simplex about row 0 with the given edges; false when the limit leaves no room for it.
    bool restartAbout(const std::vector<std::vector<double>>& edges) {
        // The n new vertices cost n evaluations. Row 0 keeps its position and value, and edges[0],
        // which is all zero, is not used.
        if (!mayEvaluate(n_))
            return false;
        for (int i = 1; i <= n_; ++i) {
            for (int j = 0; j < n_; ++j)
                simplex_[i][j] = simplex_[0][j] + edges[i][j];
            values_[i] = evaluate(simplex_[i]);
        }
        return true;
    }

private:
    struct Order {
        int low = 0;
        int high = 0;
        int nextHigh = 0;
    };

    Order rank() const {
        Order order;
        // Seeding high and nextHigh from rows 0 and 1 needs ndim of at least 1; among equal
        // values, low ends on the last such row.
        order.high = values_[0] > values_[1] ? 0 : 1;
        order.nextHigh = 1 - order.high;
        for (int i = 0; i <= n_; ++i) {
            if (values_[i] <= values_[order.low])
                order.low = i;
            if (values_[i] > values_[order.high]) {
                order.nextHigh = order.high;
                order.high = i;
            } else if (values_[i] > values_[order.nextHigh] && i != order.high) {
                order.nextHigh = i;
            }
        }
        return order;
    }

    bool mayEvaluate(int count) const { return evaluations_ + count <= maxEvaluations_; }

    double evaluate(double* x) {
        ++evaluations_;
        return objective_(x);
    }

    // x = centroid + factor * (towards - centroid)
    void pointOnRay(std::vector<double>& x, const double* towards, double factor) const {
        for (int j = 0; j < n_; ++j)
            x[j] = centroid_[j] + factor * (towards[j] - centroid_[j]);
    }

    void accept(int row, const std::vector<double>& x, double value) {
        for (int j = 0; j < n_; ++j)
            simplex_[row][j] = x[j];
        values_[row] = value;
    }

    // Returns false when the evaluation limit stopped the step.
    bool step(const Order& order) {
        const int h = order.high;
        for (int j = 0; j < n_; ++j) {
            double sum = 0.0;
            for (int i = 0; i <= n_; ++i)
                if (i != h)
                    sum += simplex_[i][j];
            // This is the centroid of the n vertices other than the worst, hence the division by n
            // and not n + 1.
            centroid_[j] = sum / n_;
        }
        pointOnRay(trial_, simplex_[h], -kReflection);
        const double reflected = evaluate(trial_.data());
        // A reflection better than the best earns a try at expansion, which needs one more
        // evaluation; without it the reflected point is still kept and the run ends.
        if (reflected < values_[order.low]) {
            if (!mayEvaluate(1)) {
                accept(h, trial_, reflected);
                return false;
            }
            pointOnRay(second_, simplex_[h], -kExpansion);
            const double expanded = evaluate(second_.data());
            if (expanded < reflected)
                accept(h, second_, expanded);
            else
                accept(h, trial_, reflected);
            return true;
        }
        // Better than the second worst but not the best, the reflection replaces the worst without
        // contracting.
        if (reflected < values_[order.nextHigh]) {
            accept(h, trial_, reflected);
            return true;
        }
        return contract(order, reflected);
    }

    bool contract(const Order& order, double reflected) {
        const int h = order.high;
        // With no evaluation left, the reflected point still replaces the worst when it improves
        // on it.
        if (!mayEvaluate(1)) {
            if (reflected < values_[h])
                accept(h, trial_, reflected);
            return false;
        }
        // When the reflection beat the worst, the contraction goes towards it; otherwise it goes
        // between the centroid and the worst vertex itself.
        const bool outside = reflected < values_[h];
        if (outside)
            pointOnRay(second_, trial_.data(), kContraction);
        else
            pointOnRay(second_, simplex_[h], kContraction);
        const double contracted = evaluate(second_.data());
        if (contracted < (outside ? reflected : values_[h])) {
            accept(h, second_, contracted);
            return true;
        }
        // A failed outside contraction still keeps the better reflected point, so it survives even
        // when the shrink is refused.
        if (outside)
            accept(h, trial_, reflected);
        return shrink(order.low);
    }

    bool shrink(int low) {
        // Shrinking costs n evaluations, one per moved vertex. The lowest vertex stays and keeps
        // its value.
        if (!mayEvaluate(n_))
            return false;
        for (int i = 0; i <= n_; ++i) {
            if (i == low)
                continue;
            for (int j = 0; j < n_; ++j)
                simplex_[i][j] = simplex_[low][j] + kShrink * (simplex_[i][j] - simplex_[low][j]);
            values_[i] = evaluate(simplex_[i]);
        }
        return true;
    }

    double** simplex_;
    double* values_;
    const int n_;
    const double ftol_;
    const CBFunctor1wRet<double*, double>& objective_;
    const int maxEvaluations_;
    int evaluations_ = 0;
    std::vector<double> centroid_;
    std::vector<double> trial_;
    std::vector<double> second_;
};

// The gain of a restart, small in absolute terms or relative to the values.
bool gainedEnough(double before, double after, double ftol) {
    // Both tests must pass. With ftol 0.001, going from 10 to 9.9 continues (gain 0.1, spread
    // about 0.01), but going from 1000 to 999.9 gives a spread near 0.0001 and ends the restarts.
    const double gain = before - after;
    return gain >= ftol && stillSpread(before, after, ftol);
}

} // namespace

double _downHillSimplexSearch(double** simplex, double* values, int ndim, double ftol,
                              CBFunctor1wRet<double*, double> objective, int* evaluations,
                              int maxEvaluations) {
    // The edges of the caller's simplex give the size of every restart.
    std::vector<std::vector<double>> edges(ndim + 1, std::vector<double>(ndim));
    for (int i = 0; i <= ndim; ++i)
        for (int j = 0; j < ndim; ++j)
            edges[i][j] = simplex[i][j] - simplex[0][j];

    SimplexSearch search(simplex, values, ndim, ftol, objective, maxEvaluations);
    search.run();
    search.bestToFront();
    // A simplex collapsed across a valley stops early; a fresh one about the best vertex moves on.
    while (true) {
        const double before = values[0];
        if (!search.restartAbout(edges))
            break;
        search.run();
        search.bestToFront();
        if (!gainedEnough(before, values[0], ftol))
            break;
    }
    // The count covers the first run and every restart, not the caller's initial values.
    if (evaluations != nullptr)
        *evaluations = search.evaluations();
    return values[0];
}

} // namespace ZELM
