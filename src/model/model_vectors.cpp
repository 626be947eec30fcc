#include "model/model_vectors.hpp"

#include <algorithm>
#include <cstdint>

#include "core/vector_services.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "model/constraint_evaluation.hpp"
#include "model/jacobian_evaluation.hpp"
#include "model/kept_point.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

constexpr int power_table_size = 100;        // of CFNV
constexpr int most_rows_to_square = 32000;   // in smaller models a full triangle bounds the L file
constexpr int first_hessian_dimension = 25;  // RHES grows when there are more superbasics

/// A square or recursive system needs none of the vectors of the search for an optimum.
bool optimizes(const Xolner_Model_Information& XMI) {
    return !XMI.LSSQRS && !XMI.LSTRIA;
}

int count_fixed(const Xolner_Model_Information& XMI, int first_column) {
    int count = 0;
    for (int column = first_column; column <= XMI.LJNCOL; ++column) count += is_fixed(XMI, column);
    return count;
}

/// First lengths of the files of the basis factors. The factorization enlarges them as it finds need.
struct Factor_Lengths {
    std::int64_t u_file = 1;
    std::int64_t l_file = 1;
    std::int64_t l_columns = 1;
};

Factor_Lengths first_factor_lengths(const Xolner_Model_Information& XMI) {
    if (XMI.LSTRIA) return {};
    const int entries = structural_element_count(XMI);
    const double m = XMI.LJNROW;
    const double density = static_cast<double>(entries) / XMI.LJNSTR;
    const double structurals = std::min(XMI.LJNROW, XMI.LJNSTR);
    const double column_length = std::min({density + structurals, 2.5 * density, m});

    Factor_Lengths lengths;
    lengths.u_file = std::max(entries, to_integer(2.0 * m + column_length * structurals + (m - structurals)));
    lengths.l_file = std::max(1, entries);
    if (XMI.LJNROW < most_rows_to_square) {
        lengths.l_file = std::min<std::int64_t>(to_integer(square(m + 1.0) * 1.2 * 0.5), lengths.l_file);
    }
    // LFNUPD has not been brought into its range yet.
    lengths.l_columns = std::min(std::int64_t{2} * XMI.LJNROW, std::int64_t{5} * std::max(XMI.LFNUPD, 10));
    return lengths;
}

/// The vectors that change length come late, so that few others have to move with them.
void define_vectors(Xolner_Model_Information& XMI) {
    const auto define = [&XMI](std::int64_t length, auto&... vectors) { (define_zeroed(XMI, vectors, length), ...); };
    const std::int64_t n = XMI.LJNSTR;
    const std::int64_t m = XMI.LJNROW;
    const int entries = structural_element_count(XMI);

    if (XMI.Use_2DLagr) {
        define(XMI.Hessian_Count, XMI.HSVL);
        define(n, XMI.HDIA);
    }
    define(m, XMI.FUNC);
    define(n, XMI.VARI);
    if (XMI.LSSCAL) {
        define(n + m, XMI.XUNS);
        define(m, XMI.RWSZ);
        define(n + m, XMI.CSCL, XMI.XSQR);
        define(entries, XMI.JSQR);
    }
    define(entries, XMI.LJNR, XMI.RCNU, XMI.RJAC);
    define(m + 1, XMI.STLR);
    define(m, XMI.LNLR, XMI.IFSL);
    if (optimizes(XMI)) {
        define(n + m, XMI.CFNB);
        define(power_table_size, XMI.CFNV);
        define(n + m, XMI.ANRM);
        define(n, XMI.RGFR, XMI.RGIN);
        define(m, XMI.UIN);
        define(n, XMI.RGRA, XMI.DIR, XMI.RGLD);
    }
    define(m, XMI.RWCL, XMI.GRES, XMI.GRSL, XMI.OMIN, XMI.OMAX);
    define(degeneracy_levels, XMI.DSTK);
    define(n + m, XMI.X1, XMI.X2);
    define(m, XMI.UM, XMI.RNTO, XMI.ROTN, XMI.CNTO, XMI.COTN, XMI.CBTO, XMI.RSTR, XMI.RLEN, XMI.CSTR, XMI.CLEN);
    define(m + 1, XMI.LSOR, XMI.NWK1, XMI.NWKZ);
    define(m, XMI.NWK2);
    define(n + m, XMI.CLMX);
    define(m + 1, XMI.HLP1);
    define(std::max(m + 1, n), XMI.HLPZ);
    define(m, XMI.HEAP, XMI.FZSL);
    if (optimizes(XMI)) define(n + m + count_fixed(XMI, XMI.LJNSTR + 1), XMI.DCOL, XMI.DBND);

    const int dimension = optimizes(XMI) && !XMI.Linear_Model ? std::min(XMI.LJNSTR, first_hessian_dimension) : 1;
    define(dimension * (dimension + 1) / 2, XMI.RHES);
    const Factor_Lengths factors = first_factor_lengths(XMI);
    define(factors.u_file, XMI.IC, XMI.IR, XMI.AMAT, XMI.BMAT, XMI.C2RP, XMI.R2CP);
    define(factors.l_file, XMI.LROW, XMI.LPIV, XMI.LMAT);
    define(factors.l_columns, XMI.LSTR);
    define(n + m, XMI.BASI);
}

/// Also counts the nonlinear entries of each row and column.
void copy_jacobian_by_rows(Xolner_Model_Information& XMI) {
    const int entries = structural_element_count(XMI);
    for (int e = 1; e <= entries; ++e) {
        if (is_nonlinear_element(XMI, e)) {
            ++XMI.FUNC(XMI.RNUM(e));
            ++XMI.VARI(XMI.CNUM(e));
        } else {
            ++XMI.LNLR(XMI.RNUM(e));
        }
    }

    // STLR(row + 1) serves as the next free place of the row, and so ends as the start of the row after it.
    const View<int> starts = XMI.STLR.write();
    const View<int> columns = XMI.RCNU.write();
    int start = 1;
    starts(1) = start;
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        starts(row + 1) = start;
        start += XMI.LNLR(row) + XMI.FUNC(row);
    }
    for (const bool nonlinear : {false, true}) {
        for (int e = 1; e <= entries; ++e) {
            if (is_nonlinear_element(XMI, e) != nonlinear) continue;
            const int place = starts(XMI.RNUM(e) + 1)++;
            XMI.LJNR(place) = e;
            columns(place) = XMI.CNUM(e);
            XMI.RJAC(place) = XMI.JACE(e);
        }
    }
}

/// The first values that are not zero.
void initialize_vectors(Xolner_Model_Information& XMI) {
    if (optimizes(XMI)) {
        XMI.ANRM.fill(1.0);
        Xocfnv(XMI);
    }
    Xorcop(XMI, XMI.BASC, XMI.BASI);
    copy_jacobian_by_rows(XMI);
    if (XMI.LSSCAL) {
        XMI.CSCL.fill(1.0);
        XMI.RWSZ.fill(1.0);
        for (int column = 1; column <= XMI.LJNCOL; ++column) XMI.XSQR(column) = std::max(square(XMI.XSOL(column)), 1.0);
    }
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        const int slack = XMI.LJNSTR + row;
        XMI.RNTO(row) = row;
        XMI.ROTN(row) = row;
        XMI.XSOL(slack) = 0.0;
        XMI.OMIN(row) = XMI.XMIN(slack);
        XMI.OMAX(row) = XMI.XMAX(slack);
    }
}

void mark_model_read(Xolner_Model_Information& XMI) {
    XMI.LJNDGF = XMI.LJNSTR - count_fixed(XMI, /*first_column=*/1);
    XMI.LKCFNM = 0;
    XMI.LKLSTR = 0;
    XMI.Unused_L101 = true;
    XMI.RTMAXU = (1.0 - XMI.Root_Epsilon) * XMI.RTMAXV;  // OUTPUT needs it even if nothing is optimized
    XMI.Model_Read_In = true;
    XMI.LJSTAT = State::model_read;
    XMI.LJPHAS = Phase::newton;
    XMI.LBRANCH = branch::normal;
    XMI.FDEval_Fnc_Calls = 0;
    XMI.FDEval_Drv_Calls = 0;
}

void evaluate_rows_and_derivatives(Xolner_Model_Information& XMI) {
    Xonst3(XMI, /*full=*/true, 1, XMI.LJNROW);
    if (XMI.evaluation_failed()) return;
    keep_complete_point(XMI, State::feasibility_time_limit);

    if (XMI.LSSCAL) XMI.JSQR.fill(1.0);
    Xonst4(XMI, 1, XMI.LJNROW);
    if (XMI.failed() || !XMI.LSSCAL) return;
    for (int e = 1; e <= XMI.JSQR.length(); ++e) XMI.JSQR(e) = square(XMI.JACE(e));
    XMI.Unused_L59 = true;
}

/// A time limit that passes here leaves the model read, at the start and in the time-limit state. The next OPTIMIZE
/// evaluates the start again, or meets the limit at once and says so.
void evaluate_starting_point(Xolner_Model_Information& XMI) {
    const Time_Limit_Watch watch(XMI);
    keep_unevaluated_start(XMI);
    evaluate_rows_and_derivatives(XMI);
    if (stopped_by_time_limit(XMI)) XMI.LJSTAT = return_to_kept_point(XMI);
}

void trace_work_array(Xolner_Model_Information& XMI, const char* heading) {
    to_document(XMI, Spacing::blank_before, heading);
    Xordmp(XMI, Dump::contents);
}

}  // namespace

void Xocfnv(Xolner_Model_Information& XMI) {
    double power = 1.0;
    for (double& weight : XMI.CFNV.view()) {
        weight = power;
        power *= XMI.RVCFNB;
    }
}

void Xosetp(Xolner_Model_Information& XMI) {
    if (XMI.LOVRKI >= 1) trace_work_array(XMI, " Content of core before Xosetp.");
    define_vectors(XMI);
    if (XMI.failed() || !XMI.LSSPAC) return;
    initialize_vectors(XMI);
    mark_model_read(XMI);

    evaluate_starting_point(XMI);
    if (XMI.failed()) return;
    if (XMI.Function_Error) {
        XMI.LSFERR = true;
        Xonmsg(XMI, Message::function_error_initial_point, Delivery::screen_flushed);
    }
    if (XMI.LOVRKI >= 1) trace_work_array(XMI, " Content of core after Xosetp.");
}

}  // namespace xolner
