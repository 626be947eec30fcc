/*
 * Runs the presolve as a chain of passes over one shared Presolve_Structure: the pre-triangular
 * pass, the marking of implied free variables, the post-triangular pass and the crash. After each
 * pass `end_stage` merges its outcome into the result and ends the chain on a failure, at the time
 * limit or when LSSPAC is false. LSPRIN, set by the first pass, skips the later ones.
 */
#include "feasibility/presolve_driver.hpp"

#include <algorithm>
#include <cstdint>

#include "core/vector_stack.hpp"
#include "feasibility/implied_free.hpp"
#include "feasibility/post_triangular_presolve.hpp"
#include "feasibility/pre_triangular_presolve.hpp"
#include "feasibility/presolve_structure.hpp"

namespace xolner {
namespace {

void define_work_vectors(Xolner_Model_Information& XMI, Temporary_Vectors& temporaries) {
    const int rows = XMI.LJNROW;
    const std::int64_t columns = XMI.LJNCOL;
    temporaries.define(XMI.RCNT, rows);
    // The floor of 5 takes effect below three columns: two columns give max(4, 5) = 5.
    temporaries.define(XMI.PSTR, std::max<std::int64_t>(columns + 2, 5));
    temporaries.define(XMI.PINV, rows);
    temporaries.define(XMI.PROW, rows);
    temporaries.define(XMI.STRW, rows);
    temporaries.define(XMI.RLNK, XMI.CNUM.length());
    temporaries.define(XMI.HLP2, rows);
    temporaries.define(XMI.CCNT, columns);
    temporaries.define(XMI.PCOL, 2 * columns);
    temporaries.define(XMI.HLP3, rows);
    temporaries.define(XMI.HLP4, columns);
    temporaries.define(XMI.JMIN, XMI.LJNSTR);
    temporaries.define(XMI.JMAX, XMI.LJNSTR);
    temporaries.define(XMI.JCNM, XMI.LJNSTR);
}

}  // namespace

Presolve_Result Xoprsl(Xolner_Model_Information& XMI, Lap_Timer& timer) {
    Temporary_Vectors temporaries(XMI);
    define_work_vectors(XMI, temporaries);
    if (!XMI.LSSPAC) return {};

    Presolve_Result result;
    // Takes the result of a pass, reports the time of its stage, and tells whether the presolve goes on.
    const auto end_stage = [&](Presolve_Result pass, std::string_view label) {
        // `moved` accumulates over the passes, while `out_of_time` may be overwritten, because no
        // pass follows one that sets it.
        result.moved = result.moved || pass.moved;
        result.out_of_time = pass.out_of_time;
        if (XMI.failed() || result.out_of_time) return false;
        if (XMI.LOINVL > 0 || XMI.LOTRIA > 0) timer.report(label);
        return XMI.LSSPAC;
    };

    timer.restart();
    Presolve_Structure structure(XMI);
    // Cleared here because the pass may be skipped, and the sum in LKPPTR reads it either way.
    XMI.LKNPRE = 0;
    if (XMI.LSPRET || XMI.LSTRIA) {
        if (!end_stage(Xoprtr(XMI, structure, Triangular_Pass::presolve), "Time in Xoprtr:")) return result;
    }

    XMI.LSPRDN = true;
    XMI.LKPOST = 0;
    XMI.LKPOSL = 0;
    XMI.LKREDU = 0;
    if (!XMI.LSPRIN && XMI.LSPOST && !XMI.LSTRIA) {
        if (!end_stage({.moved = Xoimfv(XMI)}, "Time in Xoimfv:")) return result;
        Xopotr(XMI, structure);
        if (!end_stage({}, "Time in Xopotr:")) return result;
    }
    // Taken before the crash, so that the rows in LKCRSH stay out of the sum.
    XMI.LKPPTR = XMI.LKNPRE + XMI.LKPOST;

    // The returned verdict is dropped because no pass follows; `result` has already been updated
    // through the capture.
    if (XMI.LSCRTR && !XMI.LSPRIN) end_stage(Xoprtr(XMI, structure, Triangular_Pass::crash), "Time in Xoprtr:");
    return result;
}

}  // namespace xolner
