/*
 * Maintains the steepest-edge weights in ANRM, where a variable's weight is one plus the squared
 * length of its column solved with the basis. Weights are either computed afresh, with one forward
 * solve per variable, or carried through a basis exchange by a recurrence that needs at most one
 * more transposed solve with VH. An abandoned update sets LSANIN, which lets the next bulk
 * initialization start over. The steps pass data through the record: a forward solve leaves its
 * column in NWK2 and its row list in HLP1, and both must last until the weight and VH are formed.
 */
#include "basis/column_norms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "basis/basis_solves.hpp"
#include "basis/pricing.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/wall_clock.hpp"
#include "model/variables.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

constexpr int zero_pivot = 210;  // system error

/// Solves for the column of `variable` into NWK2, and returns its weight.
double solve_for_weight(Xolner_Model_Information& XMI, int variable, bool work_is_clear) {
    Xosolj(XMI, variable, XMI.NWK2, work_is_clear);
    return weight_of_solved_column(XMI);
}

/// VH = B^-T NWK2, where NWK2 is the solved column that the last forward solve listed.
void Xoanvs(Xolner_Model_Information& XMI) {
    const int m = XMI.LJNROW;
    const std::int64_t nonzeros = XMI.LKNSOL;
    int start = 0;  // dense
    // With m = 100, 51 or more nonzeros are copied by running over the steps, 11 to 50 go by the
    // list but are still solved densely, and 10 or fewer also give the sparse solve its starting
    // steps.
    if (m < 2 * nonzeros) {
        XMI.NWK1.fill(0.0, XMI.LKPPTR);
        for (int step = XMI.LKPPTR + 1; step <= m; ++step) XMI.NWK1(XMI.CNTO(step)) = XMI.NWK2(XMI.RNTO(step));
    } else {
        const bool sparse = 10 * nonzeros <= m;
        XMI.NWK1.fill(0.0, m);
        for (int k = 1; k <= XMI.LKNSOL; ++k) {
            const int row = XMI.HLP1(k);
            const int step = XMI.ROTN(row);
            XMI.NWK1(XMI.CNTO(step)) = XMI.NWK2(row);
            if (sparse) {
                XMI.HLPZ(XMI.CNTO(step)) = 1;
                XMI.HEAP(k) = step;
            }
        }
        if (sparse) {
            // The sparse solve writes only the rows it reaches, so VH has to be zero first. An
            // empty list gives start 0, and the dense solve then handles the zero right-hand side.
            XMI.VH.fill(0.0);
            start = -XMI.LKNSOL;
        }
    }
    Xobtr1(XMI, XMI.VH, XMI.NWK1, start);
    Xobtr2(XMI, XMI.VH);
    // This has to come last, because Xobtr2 can put values into these rows.
    for (int step = 1; step <= XMI.LKPPTR; ++step) XMI.VH(XMI.RNTO(step)) = 0.0;
}

/// The steepest-edge recurrence for one exchange. With q the entering variable, r the ratio of the pivot row's entries
/// for j and for q, and v = B^-T B^-1 a_q, the weight of j changes by r^2 weight(q) - 2 r a_j'v.
class Norm_Update {
public:
    explicit Norm_Update(Xolner_Model_Information& record)
        : XMI(record), entering_(record.LJCOLI), leaving_(record.LJCLCR), traced_(record.LOANRM > 0) {}

    /// Returns false, with no weight updated, when the update has to be abandoned.
    bool run(bool whole_row) {
        // The solve also leaves NWK2, HLP1 and LKNSOL for solve_transposed, so no other forward
        // solve may come in between.
        entering_weight_ = solve_for_weight(XMI, entering_, /*work_is_clear=*/false);
        if (!stored_weight_agrees()) return false;
        form_pivot_row(whole_row);
        if (XMI.failed()) return false;

        const double pivot = -XMI.X1(entering_);
        if (traced_) trace_pivot(pivot);
        if (pivot == 0.0) {
            report_zero_pivot();
            return false;
        }

        const Stopwatch stopwatch(XMI, traced_);
        XMI.X1(entering_) = 0.0;  // so that the recurrence passes it over
        XMI.ANRM(entering_) = 0.0;
        update_free_columns(pivot);
        // The leaving variable's weight follows from the entering one without a solve: weight 10
        // and pivot -2 give 2.5.
        XMI.ANRM(leaving_) = entering_weight_ / square(pivot);
        XMI.X1(entering_) = -pivot;
        stopwatch.report("Time in Update:");
        return true;
    }

    int updated_count() const { return updated_; }

private:
    /// The fresh weight of the entering column shows how far the updated weights have drifted.
    bool stored_weight_agrees() {
        const double stored = XMI.ANRM(entering_);
        if (traced_) {
            to_document(XMI, Spacing::line, "Weighted Norm of incoming column", entering_, " =", entering_weight_,
                        " and old Anrm**2=", stored);
        }
        // A computed weight is at least one, so a smaller stored value offers nothing to compare
        // with.
        if (stored < 1.0 || is_fixed(XMI, entering_)) return true;
        // With a fresh weight of 10, stored values strictly between 5 and 20 pass. A NaN fails the
        // comparison and so abandons the update.
        if (0.5 * entering_weight_ < stored && stored < 2.0 * entering_weight_) return true;
        if (traced_) to_document(XMI, Spacing::line, "Aborting Update of Anrm.");
        return false;
    }

    /// Completes in X1 what the factorization driver has formed of the pivot row.
    void form_pivot_row(bool whole_row) {
        if (!XMI.LSX2WG) {
            const Stopwatch stopwatch(XMI, traced_);
            // With this cost of -1, Xobtrl puts minus the leaving variable's row of the inverse
            // into X2. Entries of X1 formed from an older X2 no longer count, hence the reset of
            // LKX1RW below.
            XMI.X1(leaving_) = -1.0;
            Xobtrl(XMI, XMI.X1, XMI.X2, leaving_);
            if (XMI.failed()) return;
            XMI.LSX2WG = true;
            XMI.LKX1RW = 0;
            if (traced_) {
                to_document(XMI, Spacing::line, "Time in Xobtrl:", F(8, 3, stopwatch.seconds()),
                            " Seconds Recomputing X2.");
            }
        }
        if (!whole_row) {
            XMI.ANRM(entering_) = 1.0;  // so that it is priced
            Xoprcn(XMI, XMI.X1, XMI.X2, XMI.RGFR, XMI.LKX1RW + 1);
            XMI.LKX1RW = XMI.LKNNFX;
            XMI.LSX2WG = false;  // a row with gaps must not update the reduced gradient
        } else if (XMI.LKX1RW < XMI.LKNNFX) {
            // Only the positions still missing are priced: with LKX1RW = 40 and LKNNFX = 100 these
            // are 41 to 100.
            Xoprc1(XMI, XMI.X1, XMI.X2, XMI.RGFR, XMI.LKX1RW + 1, XMI.LKNNFX);
            XMI.LKX1RW = XMI.LKNNFX;
        }
        // A fixed variable lies beyond the part of the list that is priced.
        if (is_fixed(XMI, entering_)) XMI.X1(entering_) = -column_product(XMI, XMI.X2, entering_);
    }

    void update_free_columns(double pivot) {
        const double threshold = XMI.Root_Epsilon / std::sqrt(entering_weight_);
        for (int position = 1; position <= XMI.LKNNFX; ++position) {
            const int variable = XMI.RGFR(position);
            // The negated test also passes over NaN. The threshold falls as the entering weight
            // grows, since that weight scales the change: a weight of 100 gives a tenth of
            // Root_Epsilon.
            if (!(std::abs(XMI.X1(variable)) >= threshold)) continue;
            if (!XMI.LSANFL && !is_known_norm(XMI.ANRM(variable))) continue;

            // The transposed solve is made only when some weight needs it.
            if (updated_ == 0) solve_transposed();
            ++updated_;
            // RGIN takes positions in RGFR, not variables.
            if (XMI.LSANFL) XMI.RGIN(updated_) = position;
            const double product = column_product(XMI, XMI.VH, variable);
            const double ratio = XMI.X1(variable) / -pivot;
            // This is the recurrence with r factored out. Weight 5, ratio 2 and product 3 give
            // ((10 - 3) - 3) * 2 = 8, the same as 4 * 5 - 2 * 2 * 3.
            const double change = ((ratio * entering_weight_ - product) - product) * ratio;
            XMI.ANRM(variable) = std::max(unknown_norm, change + XMI.ANRM(variable));
        }
        if (XMI.LSANFL && updated_ > 0) {
            XMI.LKRGIN = updated_;
            XMI.LSRGOK = true;
        }
    }

    void solve_transposed() {
        const Stopwatch stopwatch(XMI, traced_);
        Xoanvs(XMI);
        if (traced_) {
            to_document(XMI, Spacing::line, "Time in Xobtrl:", F(8, 3, stopwatch.seconds()), " Seconds Computing V.");
        }
    }

    void trace_pivot(double pivot) { to_document(XMI, Spacing::line, "Pivot=", pivot, " and RVFPIV=", XMI.RVFPIV); }

    void report_zero_pivot() {
        to_document(XMI, Spacing::line, "LKX1RW=", XMI.LKX1RW);
        trace_pivot(0.0);
        Xopvrl(XMI, XMI.X1);
        Xopvjl(XMI, XMI.RGFR);
        Xosyse(XMI, zero_pivot, Severity::warning);
    }

    Xolner_Model_Information& XMI;
    const int entering_;
    const int leaving_;
    const bool traced_;
    double entering_weight_ = 0.0;
    // While this is zero, VH has not been solved for yet.
    int updated_ = 0;
};

}  // namespace

double weight_of_solved_column(const Xolner_Model_Information& XMI) {
    // Solved entries 2 and -1 give 1 + 4 + 1 = 6, and an empty list gives 1.
    double weight = 1.0;
    for (int k = 1; k <= XMI.LKNSOL; ++k) weight += square(XMI.NWK2(XMI.HLP1(k)));
    return weight;
}

double Xoancp(Xolner_Model_Information& XMI, int variable, bool work_is_clear) {
    ++XMI.LKANUP;
    const double weight = solve_for_weight(XMI, variable, work_is_clear);
    // Clearing just the listed rows readies NWK2 for a next call with work_is_clear, at a cost in
    // proportion to the nonzeros.
    for (int k = 1; k <= XMI.LKNSOL; ++k) XMI.NWK2(XMI.HLP1(k)) = 0.0;
    return weight;
}

void Xoanin(Xolner_Model_Information& XMI) {
    if (!XMI.LSANRM || !XMI.LSANIN || XMI.LMSMOD == Mode::sqp) return;
    const bool traced = XMI.LOANRM > 0;
    const Stopwatch stopwatch(XMI, traced);
    if (traced) to_document(XMI, Spacing::line, "Entering Xoanin");

    // All weights are worth their solves when they are likely to last, or when most were asked for one by one.
    XMI.ANRM.fill(unknown_norm, XMI.LJNCOL);
    // LKANUP counts the weights computed through Xoancp since the last reset; with LKNNFX = 100,
    // 75 of them suffice. The choice has to precede the loop below, which raises LKANUP itself.
    XMI.LSANFL = XMI.LSLINR || (XMI.LMSMOD == Mode::slp && XMI.LKITER >= XMI.LKANIT + 5) ||
                 XMI.LKANUP >= 3 * std::int64_t{XMI.LKNNFX} / 4;
    if (traced) {
        to_document(XMI, Spacing::line, "Xoanin: LSANFL=", XMI.LSANFL, " LKANUP=", XMI.LKANUP, " LKNSUP=", XMI.LKNSUP,
                    " LKNNFX=", XMI.LKNNFX);
    }

    const int count = XMI.LSANFL ? XMI.LKNNFX : XMI.LKNSUP;
    if (count > 0) XMI.NWK2.fill(0.0, XMI.LJNROW);
    for (int k = 1; k <= count; ++k) {
        const int variable = XMI.RGFR(k);
        XMI.ANRM(variable) = Xoancp(XMI, variable, /*work_is_clear=*/true);
        if (XMI.LOANRM > 1) {
            to_document(XMI, Spacing::line, "Computed Anrm(", I(5, variable), ")=", E(18, 8, XMI.ANRM(variable)));
        }
    }
    XMI.LSANIN = false;
    XMI.LKANIT = XMI.LKITER;
    XMI.LKANUP = 0;
    if (traced) {
        to_document(XMI, Spacing::line, "Time in Xoanin:", F(8, 3, stopwatch.seconds()),
                    " Seconds. Updated columns =", I(5, count));
    }
}

void Xoanir(Xolner_Model_Information& XMI) {
    const Stopwatch stopwatch(XMI, XMI.LOANRM > 0);
    if (XMI.LOANRM > 0) to_document(XMI, Spacing::line, "Entering Xoanir");

    int computed = 0;
    for (int k = XMI.LKNSUP + 1; k <= XMI.LKNNFX; ++k) {
        const int j = XMI.RGFR(k);
        const bool known = is_known_norm(XMI.ANRM(j));
        if (!known) {
            // Only the first solve has to clear NWK2 in full, because Xoancp cleans up after
            // itself.
            XMI.ANRM(j) = Xoancp(XMI, j, /*work_is_clear=*/computed > 0);
            ++computed;
        }
        if (XMI.LOANRM > 1) {
            to_document(XMI, Spacing::line, known ? " Old      Anrm(" : " Computed Anrm(", I(5, j),
                        ")=", E(18, 8, XMI.ANRM(j)));
        }
    }
    XMI.LKANIT = XMI.LKITER;
    XMI.LSANIN = false;
    XMI.LKANUP = 0;

    if (XMI.LOANRM > 0) {
        to_document(XMI, Spacing::line, " Time in Xoanir:", F(8, 3, stopwatch.seconds()),
                    " Seconds. Updated columns =", I(5, computed));
    }
}

bool Xoanup(Xolner_Model_Information& XMI, bool update_row) {
    if (XMI.LMSMOD == Mode::sqp) return update_row;
    const bool traced = XMI.LOANRM > 0;
    const Stopwatch stopwatch(XMI, traced);
    if (traced) to_document(XMI, Spacing::line, "Entering Xoanup. LJCOLI=", XMI.LJCOLI, " and LJCLCR=", XMI.LJCLCR);

    Temporary_Vectors temporaries(XMI);
    // VH has to be in place before the update runs. Without the space, no weight is touched and
    // the caller's choice is returned unchanged.
    temporaries.define(XMI.VH, XMI.LJNROW);
    if (!XMI.LSSPAC || XMI.failed()) return update_row;

    Norm_Update update(XMI);
    const bool updated = update.run(update_row);
    // Xoanin returns at once unless this is set.
    if (!updated) XMI.LSANIN = true;
    if (traced) {
        to_document(XMI, Spacing::line, "Time in Xoanup:", F(8, 3, stopwatch.seconds()),
                    " Seconds. Updated Columns =", I(5, update.updated_count()));
    }
    // A row formed with gaps gives false here even when the weights were updated.
    return update_row && updated;
}

}  // namespace xolner
