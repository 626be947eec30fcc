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

bool Xoprsl(Xolner_Model_Information& XMI, Lap_Timer& timer) {
    Temporary_Vectors temporaries(XMI);
    define_work_vectors(XMI, temporaries);
    if (!XMI.LSSPAC) return false;

    // Reports the time of a stage, and tells whether the presolve goes on.
    const auto end_stage = [&](std::string_view label) {
        if (XMI.failed() || XMI.Presolve_Out_Of_Time) return false;
        if (XMI.LOINVL > 0 || XMI.LOTRIA > 0) timer.report(label);
        return XMI.LSSPAC;
    };

    timer.restart();
    Presolve_Structure structure(XMI);
    bool moved = false;
    XMI.LKNPRE = 0;
    if (XMI.LSPRET || XMI.LSTRIA) {
        moved = Xoprtr(XMI, structure, Triangular_Pass::presolve);
        if (!end_stage("Time in Xoprtr:")) return moved;
    }

    XMI.LSPRDN = true;
    XMI.LKPOST = 0;
    XMI.LKPOSL = 0;
    XMI.LKREDU = 0;
    if (!XMI.LSPRIN && XMI.LSPOST && !XMI.LSTRIA) {
        moved |= Xoimfv(XMI);
        if (!end_stage("Time in Xoimfv:")) return moved;
        Xopotr(XMI, structure);
        if (!end_stage("Time in Xopotr:")) return moved;
    }
    XMI.LKPPTR = XMI.LKNPRE + XMI.LKPOST;

    if (XMI.LSCRTR && !XMI.LSPRIN) {
        moved |= Xoprtr(XMI, structure, Triangular_Pass::crash);
        end_stage("Time in Xoprtr:");
    }
    return moved;
}

}  // namespace xolner
