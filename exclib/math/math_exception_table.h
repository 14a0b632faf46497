#pragma once

// The concrete classes of the math exception library: X(class, base, message code, constructor kind).
// Constructor kinds: None (no arguments) or Detail (one detail text, taken by value).
#define ZELM_MATH_EXCEPTION_TABLE(X)                                                                         \
    X(EMathSingularMatrix, EMathException, 17450, None)                                                      \
    X(EMathDivisionByZero, EMathException, 17451, None)                                                      \
    X(EMathZeroVector, EMathException, 17452, None)                                                          \
    X(EMathNegativeTol, EMathException, 17453, None)                                                         \
    X(EMathInvalidRow, EMathException, 17454, None)                                                          \
    X(EMathInvalidColumn, EMathException, 17455, None)                                                       \
    X(EMathNonPositiveSampleSize, EMathException, 17456, None)                                               \
    X(EMathNegativeAverageError, EMathException, 17457, None)                                                \
    X(EMathNegativeOneSigmaError, EMathException, 17458, None)                                               \
    X(EMathNegativeMaxError, EMathException, 17459, None)                                                    \
    X(EMathIOBadHeader, EMathIOException, 17201, Detail)                                                     \
    X(EMathIOBadFooter, EMathIOException, 17202, Detail)
