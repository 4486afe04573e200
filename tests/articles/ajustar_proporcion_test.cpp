/*
 * Checks AjustarProporcion, which scales a width and height down into a maximum box while keeping
 * their ratio and writes the fitted pair to its last two arguments. It also checks
 * ReducirProporcional, the single step that brings one side to a target and scales the other side
 * by the same factor. Each table row holds the input, the box and the expected output, and the
 * loop also checks that the four inputs come back untouched. Further tests pin boxes with a
 * negative side, and inputs whose result no float can hold, which raise a VbError with the
 * overflow number.
 */
#include "articles/ajustar_proporcion.h"

#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using LBM_Common::AjustarProporcion;

// One case: the source width and height, the box (mw, mh), and the expected fitted width and
// height.
struct Fit {
    float w, h, mw, mh;
    float fw, fh;
};

TEST(AjustarProporcion, ShrinksIntoTheBoxKeepingTheRatio) {
    // The larger side is reduced first, and a tie reduces the width first; a second pass handles
    // the other side if it is still over. Trace of 1000x900 into 500x100: the width goes to 500,
    // giving 500x450; the height is still over, so it goes to 100 and the width to 500*100/450,
    // which is 111.111115 in float.
    const Fit cases[] = {
        {400, 300, 200, 250, 200, 150},          // both over, width reduced first
        {300, 400, 250, 200, 150, 200},          // both over, width smaller: height first
        {300, 400, 200, 250, 187.5f, 250},       // height first, then it fits
        {3000, 3000, 2775, 2415, 2415, 2415},    // a tie: width first, then height
        {1000, 900, 500, 100, 111.111115f, 100}, // width first, then height
        {640, 480, 20, 24, 20, 15},
        {480, 640, 20, 24, 18, 24},
        {100, 80, 2775, 2415, 100, 80},          // never enlarged
        {2775, 2415, 2775, 2415, 2775, 2415},    // equal fits
        {0, 5000, 2775, 2415, 0, 2415},
        {5000, 0, 2775, 2415, 2775, 0},
        {4000, 3000, 300, 360, 300, 225},
        {1000, 125, 20, 24, 20, 2.5f},
        {10, 5, 0, 0, 0, 0},                     // a zero box
    };
    for (const Fit& c : cases) {
        // -1 marks outputs the call never wrote.
        float fw = -1, fh = -1;
        float w = c.w, h = c.h, mw = c.mw, mh = c.mh;
        AjustarProporcion(w, h, mw, mh, fw, fh);
        EXPECT_EQ(fw, c.fw) << c.w << "x" << c.h << " into " << c.mw << "x" << c.mh;
        EXPECT_EQ(fh, c.fh) << c.w << "x" << c.h << " into " << c.mw << "x" << c.mh;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(mw, c.mw);
        EXPECT_EQ(mh, c.mh);
    }
}

TEST(AjustarProporcion, ReductionStep) {
    float a = 400, b = 300;
    // 400 goes to 200, a factor of one half, so 300 becomes 150.
    LBM_Common::ReducirProporcional(a, b, 200);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(b, 150);
    float zero = 0, other = 7;
    LBM_Common::ReducirProporcional(zero, other, 5);
    EXPECT_EQ(zero, -5);
    EXPECT_EQ(other, 0) << "no percentage of a zero dimension";
}

TEST(AjustarProporcion, BoxesWithANegativeSideEndInsideTheBox) {
    const Fit cases[] = {
        {10, 1, -5, -100, 0, 0},
        {10, 10, -5, -10, 0, 0},
        {10, 10, -5, -5, -5, -5},
    };
    for (const Fit& c : cases) {
        // Only the upper bound is checked: each fitted side must end at or below its negative box
        // side.
        float fw = 1, fh = 1;
        AjustarProporcion(c.w, c.h, c.mw, c.mh, fw, fh);
        EXPECT_LE(fw, c.mw) << c.mw << "x" << c.mh;
        EXPECT_LE(fh, c.mh) << c.mw << "x" << c.mh;
    }
}

TEST(AjustarProporcion, ResultsBeyondSinglePrecisionRaiseOverflow) {
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    // Infinity on either side, or the largest float against a box side of its negative, gives a
    // result that no float can hold.
    const Fit cases[] = {{inf, 10, 100, 100, 0, 0}, {10, inf, 100, 100, 0, 0}, {big, 10, -big, 100, 0, 0}};
    for (const Fit& c : cases) {
        float fw = 0, fh = 0;
        try {
            AjustarProporcion(c.w, c.h, c.mw, c.mh, fw, fh);
            // Returning normally counts as a failure; only the overflow VbError is expected.
            ADD_FAILURE() << c.w << "x" << c.h;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, vb::kOverflow);
        }
    }
}

}  // namespace
