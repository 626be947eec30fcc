/*
 * Forms the product of the Lagrangian's Hessian with a direction and reduces it to the superbasic
 * variables. Xodrgr reserves scratch vectors, has the product made either from the stored lower
 * triangle or row by row through 2DDir, and projects it. Both ways leave their result in X1 in
 * scaled units, which is where the projection picks it up. The row products are taken at
 * callback_point, so under scaling refresh_callback_point must have run since XSOL last changed;
 * likewise UBAS must be set before Hessian values are requested. In test mode both products are
 * formed and compared.
 */
#include "secondorder/hessian_product.hpp"

#include <algorithm>
#include <cmath>

#include "basis/basis_solves.hpp"
#include "basis/pricing.hpp"
#include "core/vector_printers.hpp"
#include "core/vector_stack.hpp"
#include "messages/callback_calls.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"
#include "messages/wall_clock.hpp"
#include "model/constraint_evaluation.hpp"
#include "record/arithmetic.hpp"

namespace xolner {
namespace {

constexpr int products_differ = 2302;  // system error
constexpr int max_reported_entry_errors = 100;

// Turns the indices, which count from 1 here, into ones that count from 0 for the caller, and
// back. Shifts must come in pairs of -1 and +1, since the products index vectors with HSRW.
void shift_hessian_indices(Xolner_Model_Information& XMI, int shift) {
    for (int k = 1; k <= XMI.Hessian_Count; ++k) {
        XMI.HSRW(k) += shift;
        XMI.HSCL(k) += shift;
    }
}

/// X1 := H direction, from the stored Hessian, a column of its lower triangle at a time.
void multiply_by_stored_hessian(Xolner_Model_Information& XMI, View<const double> direction) {
    XMI.X1.fill(0.0, XMI.LJNCOL);
    const View<double> product = XMI.X1;
    const View<const int> starts = XMI.HSST;
    const View<const int> rows = XMI.HSRW;
    const View<const double> values = XMI.HSVL;
    for (int column = 1, columns = XMI.HSST.length() - 1; column <= columns; ++column) {
        const int end = starts(column + 1);
        int k = starts(column);
        if (k == end) continue;
        const double component = direction(column);
        // Starts from what earlier columns passed down to this row. It must be read before the
        // loop, because the diagonal entry spoils product(column). No later column adds to this
        // row, as their entries lie further down.
        double sum = product(column);
        for (; k < end; ++k) {
            const int row = rows(k);
            const double value = values(k);
            sum += value * direction(row);
            product(row) += value * component;  // wrong on the diagonal, where `sum` replaces it
        }
        product(column) = sum;
    }
}

/// X1 := H direction in the caller's units, row by row from 2DDir. Returns false when 2DDir declines or fails.
bool sum_row_products(Xolner_Model_Information& XMI, const Real_Vector& weights, const Real_Vector& direction) {
    XMI.X1.fill(0.0, XMI.LJNCOL);
    Xomflu(XMI);
    if (XMI.failed()) return false;

    bool new_point = true;
    for (int position = XMI.LKNPRE + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        const double weight = weights(row);
        // A row without nonlinear entries or with weight zero adds nothing, so 2DDir is not called
        // for it.
        if (XMI.FUNC(row) == 0 || weight == 0.0) continue;

        add_to_counter(XMI.LK2DDR, 1);
        const Nonlinear_Entries entries = Xojcol(XMI, row);
        // Only the columns of this row are cleared, as only they are read below; an entry that
        // 2DDir leaves alone then counts as zero.
        for (int k = entries.first; k <= entries.last; ++k) XMI.JC2R(XMI.RCNU(k)) = 0.0;
        int declined = 0;
        const int result =
            call_2ddir(XMI, callback_point(XMI).data(), direction.data(), XMI.JC2R.data(), entries.caller_row,
                       XMI.JCNM.data(), new_point, declined, XMI.LJOSTR, entries.count);
        if (result != 0) Xonmsg(XMI, Message::directional_hessian_failed, Delivery::screen_flushed, {.P3 = result});
        // One declined row spoils the whole sum, and X1 is left incomplete.
        if (XMI.failed() || declined != 0) return false;

        // All rows are evaluated at the same point, so only the first call announces a new one.
        new_point = false;
        for (int k = entries.first; k <= entries.last; ++k) {
            const int column = XMI.RCNU(k);
            XMI.X1(column) += weight * XMI.JC2R(column);
        }
    }
    return true;
}

/// As sum_row_products, in scaled units. The factors are powers of two, so the direction comes back exactly.
bool multiply_by_rows(Xolner_Model_Information& XMI, const Real_Vector& weights, Real_Vector& direction) {
    if (XMI.LSSCAL) {
        // The scaled Hessian has the column factors on both sides, so one goes into the direction
        // and the other into the product. With a factor of 4, a second derivative of 3 and a
        // direction of 2, the call sees 8 and returns 24, which becomes 96 = (4*3*4)*2.
        for (int j = 1; j <= XMI.LJNCOL; ++j) direction(j) *= XMI.CSCL(j);
    }
    const Stopwatch stopwatch(XMI, /*running=*/true);
    const bool formed = sum_row_products(XMI, weights, direction);
    if (formed) XMI.RV2DDR += stopwatch.seconds();
    // Undone even when no product was formed, because Xodrgr promises to give the direction back
    // unchanged.
    if (XMI.LSSCAL) {
        for (int j = 1; j <= XMI.LJNCOL; ++j) {
            direction(j) /= XMI.CSCL(j);
            XMI.X1(j) *= XMI.CSCL(j);
        }
    }
    return formed;
}

/// The self-test TESTLG: the product from the stored Hessian against that from 2DDir.
class Product_Comparison {
public:
    Product_Comparison(Xolner_Model_Information& record, const Real_Vector& weights, Real_Vector& direction)
        : XMI(record), weights_(weights), direction_(direction) {}

    /// Leaves the product from 2DDir in X1, and returns true, if there is one and the two agree.
    bool run() {
        // The stored product has to be copied to XHL1 first, since the product from 2DDir
        // overwrites X1.
        keep_stored_product();
        if (!multiply_by_rows(XMI, weights_, direction_)) return false;
        if (products_agree()) {
            to_document(XMI, Spacing::line, "TESTLG test has been passed");
            return true;
        }
        // The operands are printed before the search, which overwrites both HSVL and the
        // direction.
        print_operands();
        locate_wrong_entries();
        if (!XMI.failed()) Xosyse(XMI, products_differ);
        return false;
    }

private:
    void keep_stored_product() {
        multiply_by_stored_hessian(XMI, direction_);
        double curvature = 0.0;
        for (int j = 1; j <= XMI.LJNSTR; ++j) {
            XMI.XHL1(j) = XMI.X1(j);
            curvature += XMI.X1(j) * direction_(j);
        }
        for (int k = 1; k <= XMI.Hessian_Count; ++k) {
            largest_term_ = std::max({largest_term_, std::abs(XMI.HSVL(k) * direction_(XMI.HSRW(k))),
                                      std::abs(XMI.HSVL(k) * direction_(XMI.HSCL(k)))});
        }
        // Rounding errors grow with the largest single term, even if the terms cancel in the sum,
        // so the tolerance follows that term. A largest term of 5000 allows 5000 times
        // Root_Epsilon, and one of 0.2 allows Root_Epsilon itself.
        tolerance_ = std::max(largest_term_, 1.0) * XMI.Root_Epsilon;
        if (XMI.LOSQP > 0) to_document(XMI, Spacing::line, "Curve in Xodrgr=", curvature);
    }

    // Two infinities of the same sign count as different, because their difference is NaN.
    bool differ(double a, double b) const { return !std::isfinite(a - b) || std::abs(a - b) > tolerance_; }

    bool products_agree() {
        bool agree = true;
        for (int j = 1; j <= XMI.LJNSTR; ++j) {
            if (!differ(XMI.XHL1(j), XMI.X1(j))) continue;
            if (agree) {
                to_document(XMI, Spacing::line, " **** Error(s) comparing H*Dir with U*DJac:");
                to_document(XMI, Spacing::line, "      Max abs(H*Dir) =", E(12, 4, largest_term_),
                            " and Tol=", E(12, 4, tolerance_));
                to_document(XMI, Spacing::line, "Column        H*Dir            U*Djac       Abs-Error");
            }
            agree = false;
            to_document(XMI, Spacing::line, I(6, j), E(18, 10, XMI.XHL1(j)), E(18, 10, XMI.X1(j)),
                        E(12, 4, std::abs(XMI.XHL1(j) - XMI.X1(j))));
        }
        return agree;
    }

    void print_operands() {
        to_document(XMI, Spacing::line, "Starting point:");
        Xopvrl(XMI, callback_point(XMI));
        to_document(XMI, Spacing::line, "Delx = Direction of change");
        Xopvrl(XMI, XMI.X2.number(), direction_);
        to_document(XMI, Spacing::line, "X1 = Lagrangian * Delx");
        Xopvrl(XMI, XMI.XHL1);
        to_document(XMI, Spacing::line, "Xodrgr: X1 = U*dJac has been computed.");
        Xopvrl(XMI, XMI.X1);
        Xopvrl(XMI, XMI.UM.number(), weights_);
        Xopvrl(XMI, XMI.HSVL);
        Xopvjl(XMI, XMI.HSRW);
        Xopvjl(XMI, XMI.HSCL);
    }

    /// Has 2DDir rebuild the Hessian column by column, in the caller's units, as far as it will. This destroys HSVL and
    /// the direction.
    void locate_wrong_entries() {
        // HSVL is kept scaled, while the columns rebuilt below are not, so both factors are
        // divided out: 48 with factors 4 and 4 becomes 3.
        if (XMI.LSSCAL) {
            for (int k = 1; k <= XMI.Hessian_Count; ++k) {
                XMI.HSVL(k) = XMI.HSVL(k) / XMI.CSCL(XMI.HSRW(k)) / XMI.CSCL(XMI.HSCL(k));
            }
        }
        int errors = 0;
        direction_.fill(0.0, XMI.LJNCOL);
        // A unit vector as direction makes X1 column j of H. The limit is tested between columns,
        // so a column that has been started is still listed in full.
        for (int j = 1; j <= XMI.LJNSTR && errors <= max_reported_entry_errors; ++j) {
            if (XMI.VARI(j) == 0) continue;
            direction_(j) = 1.0;
            const bool formed = sum_row_products(XMI, weights_, direction_);
            // Reset before the next column, so that the direction has a single nonzero at a time.
            direction_(j) = 0.0;
            if (!formed) return;
            errors += report_column(j);
        }
    }

    /// Lists the stored entries of a column of H beside X1, and counts those that differ.
    int report_column(int j) {
        to_document(XMI, Spacing::line, "Direction", j, " has a +1 in coordinate");
        Xopvrl(XMI, XMI.X1);
        to_document(XMI, Spacing::line, "Relevant Hessian elements:");
        int errors = 0;
        for (int k = 1; k <= XMI.Hessian_Count; ++k) {
            const int row = XMI.HSRW(k);
            const int column = XMI.HSCL(k);
            if (row != j && column != j) continue;
            // The index that is not j says where in X1 the entry belongs. For j = 5, entry (9,5)
            // is compared with X1(9) and entry (5,2) with X1(2), its mirror image. An entry off
            // the diagonal comes up under both of its indices and can be counted twice.
            const bool wrong = differ(XMI.HSVL(k), XMI.X1(row == j ? column : row));
            if (wrong) ++errors;
            to_document(XMI, Spacing::line, "Irow=", row, " Icol=", column, " HV=", XMI.HSVL(k),
                        wrong ? "  ** Error" : "     OK   ");
        }
        return errors;
    }

    Xolner_Model_Information& XMI;
    const Real_Vector& weights_;
    Real_Vector& direction_;
    double largest_term_ = 0.0;
    double tolerance_ = 0.0;
};

/// reduced := Z'X1 for the first `count` entries of RGFR. Returns whether the result is finite.
bool project_on_superbasics(Xolner_Model_Information& XMI, Real_Vector& reduced, int count) {
    Xobtrl(XMI, XMI.X1, XMI.UD, 0);
    bool finite = true;
    for (int k = 1; k <= count; ++k) {
        const int variable = XMI.RGFR(k);
        reduced(k) = XMI.X1(variable) - column_product(XMI, XMI.UD, variable);
        finite = finite && std::isfinite(reduced(k));
    }
    return finite;
}

}  // namespace

void refresh_callback_point(Xolner_Model_Information& XMI) {
    // Without scaling the callbacks are shown XSOL itself, and there is no copy to renew.
    if (!XMI.LSSCAL) return;
    for (int j = 1; j <= XMI.LJNSTR; ++j) XMI.XUNS(j) = XMI.XSOL(j) * XMI.CSCL(j);
}

void set_lagrangian_weights(Xolner_Model_Information& XMI) {
    for (int row = 1; row <= XMI.LJNROW; ++row) {
        // The factors of the rows follow those of the LJNSTR columns in CSCL. A multiplier of 6
        // with a row factor of 2 gives the weight -3.
        XMI.UBAS(row) = XMI.LSSCAL ? -XMI.UM(row) / XMI.CSCL(XMI.LJNSTR + row) : -XMI.UM(row);
    }
}

bool request_hessian_values(Xolner_Model_Information& XMI, const Real_Vector& x) {
    Xomflu(XMI);
    if (XMI.failed()) return false;

    int not_available = 0;
    // A local copy, so whatever the call does with it cannot reach Hessian_Count.
    int count = XMI.Hessian_Count;
    if (XMI.Base_Zero) shift_hessian_indices(XMI, -1);
    const int result = call_2dlagr(XMI, x.data(), XMI.UBAS.data(), XMI.HSRW.data(), XMI.HSCL.data(), XMI.HSVL.data(),
                                   not_available, XMI.LJOSTR, XMI.LJOROW, count, Hessian_Request::values);
    // Shifted back before the result is looked at, so that the indices are right again after a
    // failed call too.
    if (XMI.Base_Zero) shift_hessian_indices(XMI, +1);
    if (result != 0) Xonmsg(XMI, Message::lagrangian_hessian_failed, Delivery::screen_flushed, {.P3 = result});
    return result == 0 && not_available == 0;
}

bool Xodrgr(Xolner_Model_Information& XMI, const Real_Vector& U, Real_Vector& Dir, Real_Vector& Out, int NSUP,
            Stored_Hessian stored) {
    // A stale Hessian belongs to another point or other weights and would rightly differ from
    // 2DDir, so it is not compared.
    const bool compare = XMI.TESTLG && XMI.Use_2DDir && stored == Stored_Hessian::current;
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.UD, XMI.LJNROW);
    temporaries.define(XMI.JC2R, XMI.LJNSTR);
    temporaries.define(XMI.JCNM, XMI.LJNSTR);
    if (compare) temporaries.define(XMI.XHL1, XMI.LJNSTR);
    if (!XMI.LSSPAC) {
        XMI.LSSPAC = true;  // the callers can do without the product
        return false;
    }

    if (compare) {
        // After a passed comparison X1 holds the product from 2DDir, and that is what gets
        // projected.
        if (!Product_Comparison(XMI, U, Dir).run()) return false;
    } else if (XMI.LSUSEH) {
        multiply_by_stored_hessian(XMI, Dir);
    } else if (!multiply_by_rows(XMI, U, Dir)) {
        return false;
    }
    return project_on_superbasics(XMI, Out, NSUP);
}

}  // namespace xolner
