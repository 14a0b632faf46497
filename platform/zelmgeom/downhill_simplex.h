#pragma once

#include "platform/zelmutil/cb_functor.h"

namespace ZELM {

// Minimises the objective over ndim parameters from the caller's simplex of ndim + 1 rows and their
// values, taken as they are (Nelder-Mead: reflect 1, expand 2, contract 1/2, shrink 1/2). A search
// stops when the relative spread of the values, 2|f_hi - f_lo| / (|f_hi| + |f_lo|), is no longer at
// least ftol, or when the next evaluation would pass maxEvaluations. It then restarts from the best
// vertex with the edges of the first simplex (row i - row 0), under the same limit, until a restart
// gains less than ftol. Returns the best value; row 0 holds its vertex and values[0] the value.
// *evaluations counts the objective calls made here.
double _downHillSimplexSearch(double** simplex, double* values, int ndim, double ftol,
                              CBFunctor1wRet<double*, double> objective, int* evaluations,
                              int maxEvaluations);

} // namespace ZELM
