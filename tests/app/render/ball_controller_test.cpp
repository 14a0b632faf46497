/*
 * Tests the trackball controller that turns mouse drags, arrow keys and preset angles into an
 * orientation. Each parametrized case builds a controller with a radius and window size, replays a
 * list of actions and compares getRotationMatrix with a reference built independently in double
 * from Rodrigues' formula and matrix products. Further tests check the quaternion behind one key
 * step, a drag in a window of no size, radius clamping, the end of a drag, and how general and
 * unit quaternions turn into matrices.
 */
#include "app/render/ball_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Rotation = std::array<double, 9>; // row-major 3x3

constexpr double kPi = std::numbers::pi;

Rotation identity() {
    return {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

// Rodrigues' formula, in double, as the independent reference for the quaternion arithmetic.
Rotation aboutAxis(double ax, double ay, double az, double angle) {
    // Normalising lets callers pass an axis of any length, as cornerDrag does with (1, -1, 0).
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    const double x = ax / n, y = ay / n, z = az / n;
    const double c = std::cos(angle), s = std::sin(angle), C = 1.0 - c;
    // Row-major entries of c I + s [k]x + (1 - c) k kᵀ.
    return {c + x * x * C,     x * y * C - z * s, x * z * C + y * s, y * x * C + z * s, c + y * y * C,
            y * z * C - x * s, z * x * C - y * s, z * y * C + x * s, c + z * z * C};
}

Rotation rx(double degrees) {
    return aboutAxis(1, 0, 0, degrees * kPi / 180.0);
}

Rotation ry(double degrees) {
    return aboutAxis(0, 1, 0, degrees * kPi / 180.0);
}

// Plain row-by-column product, used to compose expected turns such as ry(-30) * rx(30).
Rotation operator*(const Rotation& a, const Rotation& b) {
    Rotation r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                r[3 * i + j] += a[3 * i + k] * b[3 * k + j];
            }
        }
    }
    return r;
}

// Drag from the centre of a radius-1 ball to its corner (1, 1), which lies on the sheet at z = 1/(2 sqrt 2):
// the turn is about b x a by the angle whose chord is |a - b|.
Rotation cornerDrag() {
    // Start a = (0, 0, 1), end b = (1, 1, z) with z ≈ 0.354: |a - b|² = 2 + (1 - z)² ≈ 2.418,
    // chord ≈ 1.555, angle 2 asin(0.777) ≈ 1.78 rad, and b x a = (1, -1, 0).
    const double z = 1.0 / (2.0 * std::sqrt(2.0));
    const double chord = std::sqrt(2.0 + (1.0 - z) * (1.0 - z));
    return aboutAxis(1, -1, 0, 2.0 * std::asin(chord / 2.0));
}

// a and b hold window coordinates for Down and Move, the key code in a for Key and the two angles
// for Orient; Up uses neither.
struct Action {
    enum Kind { Down, Move, Up, Key, Orient } kind;
    double a = 0;
    double b = 0;
};

Action down(int x, int y) {
    return {Action::Down, double(x), double(y)};
}
Action move(int x, int y) {
    return {Action::Move, double(x), double(y)};
}
Action up() {
    return {Action::Up};
}
// Codes 37 to 40 are the arrow keys left, up, right and down; each press is expected to turn 5
// degrees, so 18 up presses give rx(90), while 41 changes nothing.
Action key(unsigned code) {
    return {Action::Key, double(code)};
}
Action orient(double x, double y) {
    return {Action::Orient, x, y};
}

struct BallCase {
    const char* name;
    float radius;
    float width;
    float height;
    std::vector<Action> actions;
    Rotation expected;
};

void PrintTo(const BallCase& c, std::ostream* os) {
    *os << c.name;
}

class BallControllerCases : public ::testing::TestWithParam<BallCase> {};

// Actions are replayed in order on one controller, so DragInTwoMoves and SecondDownRestarts check
// that the turn follows the press point and the latest move, not the path or an earlier press;
// moves with no button down, or after release, leave the identity.
TEST_P(BallControllerCases, RotationMatrixAfterTheActions) {
    const BallCase& c = GetParam();
    CBallController ball(c.radius);
    ball.windowWidth = c.width;
    ball.windowHeight = c.height;
    for (const Action& act : c.actions) {
        switch (act.kind) {
        case Action::Down:
            ball.mouseDown(int(act.a), int(act.b));
            break;
        case Action::Move:
            ball.mouseMove(int(act.a), int(act.b));
            break;
        case Action::Up:
            // No case depends on where the button is released.
            ball.mouseUp(0, 0);
            break;
        case Action::Key:
            ball.key(unsigned(act.a));
            break;
        case Action::Orient:
            ball.setOrientation(act.a, act.b);
            break;
        }
    }
    const ZELM::MathMatrix m = ball.getRotationMatrix();
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            // The tolerance allows for rounding in the controller's arithmetic against the double
            // reference.
            EXPECT_NEAR(m[i][j], c.expected[3 * i + j], 2e-6) << "element " << i << ", " << j;
        }
    }
    EXPECT_EQ(m.getTranslation(), ZELM::MathVector(0, 0, 0));
}

// Window 200 x 100: the centre (100, 50) is the top of the ball; (150, 50) is half way to the right
// edge, 30 degrees round the ball; (100, 25) is half way up.
INSTANTIATE_TEST_SUITE_P(
    Trackball, BallControllerCases,
    ::testing::Values(
        BallCase{"Initial", 1.0f, 200, 100, {}, identity()},
        BallCase{"DragRight", 1.0f, 200, 100, {down(100, 50), move(150, 50)}, ry(-30)},
        BallCase{"DragUp", 1.0f, 200, 100, {down(100, 50), move(100, 25)}, rx(30)},
        BallCase{"DragInTwoMoves", 1.0f, 200, 100, {down(100, 50), move(125, 50), move(150, 50)}, ry(-30)},
        BallCase{"DragOntoTheSheet", 1.0f, 200, 100, {down(100, 50), move(200, 0)}, cornerDrag()},
        BallCase{"DragRightThenUp",
                 1.0f,
                 200,
                 100,
                 {down(100, 50), move(150, 50), up(), down(100, 50), move(100, 25)},
                 ry(-30) * rx(30)},
        BallCase{"MoveToTheDragStart", 1.0f, 200, 100, {down(150, 50), move(150, 50)}, identity()},
        BallCase{"MoveWhileIdle", 1.0f, 200, 100, {move(150, 50)}, identity()},
        BallCase{"MoveAfterUp", 1.0f, 200, 100, {down(100, 50), up(), move(150, 50)}, identity()},
        BallCase{
            "SecondDownRestarts", 1.0f, 200, 100, {down(150, 50), down(100, 50), move(150, 50)}, ry(-30)},
        // Radius 0.05 becomes 0.1; the chord over the diameter exceeds 1 and is clamped: half a turn.
        BallCase{"ChordClampedOnASmallBall", 0.05f, 200, 100, {down(100, 50), move(200, 50)}, ry(180)},
        BallCase{"WindowOfNoSize", 1.0f, 0, 0, {down(10, 10), move(50, 80)}, identity()},
        BallCase{"KeyUp", 1.0f, 200, 100, {key(38)}, rx(5)},
        BallCase{"KeyDown", 1.0f, 200, 100, {key(40)}, rx(-5)},
        BallCase{"KeyLeft", 1.0f, 200, 100, {key(37)}, ry(-5)},
        BallCase{"KeyRight", 1.0f, 200, 100, {key(39)}, ry(5)},
        BallCase{"KeyUpThenDown", 1.0f, 200, 100, {key(38), key(40)}, identity()},
        BallCase{"KeyUpThenRight", 1.0f, 200, 100, {key(38), key(39)}, rx(5) * ry(5)},
        BallCase{"EighteenKeysUp", 1.0f, 200, 100, std::vector<Action>(18, key(38)), rx(90)},
        BallCase{"OtherKey", 1.0f, 200, 100, {key(41)}, identity()},
        BallCase{"PresetF7", 1.0f, 200, 100, {key(38), orient(0, 0)}, identity()},
        BallCase{"PresetF5", 1.0f, 200, 100, {orient(90, 0)}, rx(90)},
        BallCase{"PresetF6", 1.0f, 200, 100, {key(37), orient(0, -90)}, ry(-90)},
        BallCase{"OrientXThenY", 1.0f, 200, 100, {orient(30, 40)}, rx(30) * ry(40)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BallController, KeyUpGivesTheHalfAngleQuaternion) {
    CBallController ball(1.0f);
    ball.key(38);
    const unitquaternion& q = ball.getOrientation();
    // One up press turns 5 degrees about x, so the quaternion holds the half angle: w = cos 2.5°,
    // x = sin 2.5° ≈ 0.0436, and y and z stay exactly zero.
    EXPECT_NEAR(q.w, std::cos(2.5 * kPi / 180.0), 1e-7);
    EXPECT_NEAR(q.v.x, std::sin(2.5 * kPi / 180.0), 1e-7);
    EXPECT_EQ(q.v.y, 0.0f);
    EXPECT_EQ(q.v.z, 0.0f);
}

TEST(BallController, WindowOfNoSizeKeepsTheOrientationFinite) {
    // The window size is never set here; the drag must not turn the orientation into NaN or
    // infinity, and the earlier right-arrow turn about y must survive unchanged.
    CBallController ball(1.0f);
    ball.key(39);
    ball.mouseDown(3, 4);
    ball.mouseMove(300, 400);
    const unitquaternion& q = ball.getOrientation();
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.v.x) && std::isfinite(q.v.y) && std::isfinite(q.v.z));
    EXPECT_NEAR(q.v.y, std::sin(2.5 * kPi / 180.0), 1e-7);
}

TEST(BallController, RadiusIsClamped) {
    const struct {
        float given;
        float stored;
    } cases[] = {{0.05f, 0.1f}, {1.5f, 1.0f}, {0.6f, 0.6f}, {0.1f, 0.1f}, {-2.0f, 0.1f}, {NAN, 0.1f}};
    for (const auto& c : cases) {
        EXPECT_EQ(CBallController(c.given).getRadius(), c.stored) << c.given;
    }
}

TEST(BallController, MouseUpEndsTheDrag) {
    CBallController ball(1.0f);
    ball.windowWidth = 200;
    ball.windowHeight = 100;
    ball.mouseDown(150, 50);
    EXPECT_TRUE(ball.isDragging());
    ball.mouseUp(150, 50);
    EXPECT_FALSE(ball.isDragging());
}

TEST(Quaternion, GeneralMatrixDividesByTheNorm) {
    // Twice the unit quaternion of a quarter turn about z gives the same rotation; the zero quaternion the
    // identity.
    const float h = std::sqrt(0.5f);
    float m[16];
    // q = (√2, 0, 0, √2) has squared norm 4; dividing by it gives the quarter turn about z, with
    // -1 in m[1] and 1 in m[4].
    quaternion(2 * h, {0, 0, 2 * h}).getRotationMatrix(m);
    EXPECT_NEAR(m[1], -1.0f, 1e-6);
    EXPECT_NEAR(m[4], 1.0f, 1e-6);
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    // The last element of the 4x4 result is the homogeneous 1.
    EXPECT_EQ(m[15], 1.0f);
    // The zero quaternion has no norm to divide by; it is expected to yield the identity.
    quaternion(0, {0, 0, 0}).getRotationMatrix(m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.0f);
    // The unit quaternion's matrix takes the norm to be 1 whatever it is.
    unitquaternion(2 * h, {0, 0, 2 * h}).getRotationMatrix(m);
    // Without the division, m[0] = 1 - 2 z² = 1 - 2 · 2 = -3 for z = √2.
    EXPECT_NEAR(m[0], 1.0f - 2.0f * 2.0f, 1e-5);
}

} // namespace
