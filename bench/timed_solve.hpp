#pragma once

#include "model.hpp"

namespace bench {

struct Measurement {
    int return_code = 0;
    int model_status = 0;
    int solver_status = 0;
    int iterations = 0;
    double objective = 0.0;
    double violation = 0.0;  // of the returned point, recomputed from the model
    double library_seconds = 0.0;
    double callback_seconds = 0.0;
    int words_used = 0;  // of the work array
};

/// Solves the model through the public interface, with exact second derivatives. The seconds are processor time.
Measurement timed_solve(const Model& model, double time_limit, bool show_log);

}  // namespace bench
