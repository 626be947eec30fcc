/*
 * Checks free space before a pivot, or before the whole remainder when it is finished as dense,
 * and judges when that dense finish pays. LU_Space runs the tests in order: first L and MMAT,
 * which only compare lengths, then the row file and the column file, which may be compressed. The
 * tests report through LSSPAC and the failure state in XMI, and either one stops the later tests.
 * LSSPAC is only ever cleared here, so it must be true on entry.
 */
#include "lu/factor_room.hpp"

#include <algorithm>
#include <cstdint>

#include "lu/density_modes.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"

namespace xolner::lu {
namespace {

constexpr int column_file_too_short = 2019;  // system error

void test_l_and_mmat(Xolner_Model_Information& XMI, bool dense) {
    // 64 bits keep the squares below exact: an order of 50000 gives 2.5e9, too much for a 32-bit
    // int.
    const std::int64_t order = rows_left(XMI);
    // The margin leaves space beside the pivot's own lines for the scratch row and column of a
    // gather. With 100 rows left and counts 4 and 6 the sides are 7 and 9, so MMAT must hold more
    // than 63 elements.
    const auto block_side = [order](int count) { return std::min<std::int64_t>(order + 1, count + 3); };
    const std::int64_t l_needed = dense ? (order - 1) * order / 2 : 2 * XMI.LJPIVC;
    const std::int64_t mmat_needed = dense ? order * order : block_side(XMI.LJPIVC) * block_side(XMI.LJPIVR);
    if (dense && XMI.LOINVL > 0) {
        to_document(XMI, Spacing::line, "LU_Space: Dense. Lklfil=", XMI.LKLFIL, " Ljlmat=", XMI.LMAT.length());
        to_document(XMI, Spacing::line, "Rows left=", order);
        to_document(XMI, Spacing::line, "L-Space needed=", l_needed);
    }
    if (XMI.MMAT.length() <= mmat_needed) {
        if (!dense && XMI.LOINVL > 0) to_document(XMI, Spacing::line, "M-Space needed=", mmat_needed);
        if (XMI.LOINVL > 1) to_document(XMI, Spacing::line, "Insufficient memory in MMAT.");
        XMI.LSMSPC = true;
        XMI.LSSPAC = false;
    }
    // Tested even when MMAT is short, so one call can set both LSMSPC and LSLSPC. An exact fit is
    // enough for L.
    if (XMI.LMAT.length() < XMI.LKLFIL + l_needed) {
        if (XMI.LOINVL > 1) {
            to_document(XMI, Spacing::line, "LU_SPACE: LKLFIL=", XMI.LKLFIL, " CLEN=", XMI.LJPIVC,
                        " LJLMAT=", XMI.LMAT.length(), " LKINDX=", XMI.LKINDX);
            to_document(XMI, Spacing::line, "Insufficient memory in L.");
        }
        XMI.LSLSPC = true;
        XMI.LSSPAC = false;
    }
}

/// The Markowitz count bounds the fill of a pivot. The file is compressed when twice the need does not fit, so that
/// compressions stay rare, and is short only when the need itself does not fit afterwards.
void test_row_file(Bump& bump, bool dense) {
    Xolner_Model_Information& XMI = bump.XMI;
    const Pivot& pivot = bump.pivot;
    const auto short_for_pivots = [&](double pivots) {
        // U grows down from LKLUF and the row file grows up to LKROWF, so both draw on the same
        // gap. LJNROW is kept free on top of the fill.
        return XMI.LKLUF - pivots * XMI.LJPIVR <= XMI.LKROWF + (XMI.LJNROW + pivots * pivot.Mbst * XMI.RVLUFC);
    };
    const auto short_for_dense_u = [&] {
        const std::int64_t order = rows_left(XMI);
        return XMI.LKLUF - (order * order + 1) / 2 <= std::int64_t{XMI.LKROWF} + XMI.LJNROW;
    };
    if (dense && XMI.LOINVL > 0) {
        to_document(XMI, Spacing::line, "LU_Space: Dense. Lkrowf =", XMI.LKROWF, " Lkluf =", XMI.LKLUF);
    }
    if (!(dense ? short_for_dense_u() : short_for_pivots(2))) return;

    if (XMI.LOINVL > 1) {
        to_document(XMI, Spacing::line, "Before row compression in LU_Space: LKROWF=", XMI.LKROWF,
                    " and LKLUF=", XMI.LKLUF, " Lkmbst=", pivot.Mbst, " LKINDX=", XMI.LKINDX);
    }
    bump.files.Compres_Rows();
    const bool too_dense = dense && short_for_dense_u();
    // Once compression was needed, a dense remainder must also pass the test for a single pivot.
    if (XMI.failed() || !(too_dense || short_for_pivots(1))) return;

    XMI.LSSPAC = false;
    if (XMI.LOINVL > 0) {
        to_document(XMI, Spacing::line, "Insufficient memory in row structure");
        if (too_dense) to_document(XMI, Spacing::line, "Matrix is becoming dense.");
        to_document(XMI, Spacing::line, "LJROWP=", pivot.row, " Rlen=", XMI.LJPIVR);
        to_document(XMI, Spacing::line, "LJCOLP=", pivot.column, " Clen=", XMI.LJPIVC);
        to_document(XMI, Spacing::line, "LKLUF=", XMI.LKLUF, " LKROWF=", XMI.LKROWF);
    }
}

void test_column_file(Bump& bump, bool dense) {
    Xolner_Model_Information& XMI = bump.XMI;
    const double fill = bump.pivot.Mbst * XMI.RVLUFC;
    // LJNROW is again kept in reserve, and an exact fit counts as short.
    const auto is_short = [&](double used, double needed) { return XMI.BMAT.length() <= XMI.LJNROW + used + needed; };
    const auto write_state = [&](const char* heading) {
        to_document(XMI, Spacing::line, heading, XMI.LKCOLF, " and LJBMAT=", XMI.BMAT.length(),
                    " Lkmbst=", bump.pivot.Mbst, " LKINDX=", XMI.LKINDX);
    };
    if (!is_short(XMI.LKCOLF, dense ? fill : 2 * fill)) return;
    if (XMI.LOINVL > 1) write_state("Before col compression in LU_Space: LKCOLF=");
    bump.files.Compres_Cols();

    // Slack does not count, as Make_Room_In_Col can take it back, and a dense pivot makes no fill in the files. So a
    // column file as long as AMAT has room whenever the row file has.
    if (XMI.failed() || !is_short(active_elements(XMI), dense ? 0.0 : fill)) return;
    write_state("After  col compression in LU_Space: LKCOLF=");
    to_document(XMI, Spacing::line, "Insufficient memory in col structure");
    // Unlike the other shortages, this one is raised as an error and leaves LSSPAC alone here, so
    // callers must test XMI.failed() as well.
    Xosyse(XMI, column_file_too_short);
}

}  // namespace

bool remainder_is_dense(const Xolner_Model_Information& XMI) {
    // As a double, the order makes both divisions real: 12000 elements in 200 rows give a density
    // of 0.3.
    const double order = rows_left(XMI);
    return order >= XMI.LFSLIM && active_elements(XMI) / order / order > XMI.RVDLIM;
}

void LU_Space(Bump& bump, bool dense) {
    Xolner_Model_Information& XMI = bump.XMI;
    if (dense && !XMI.LSSEMI) Switch_To_Semidense(bump);
    if (!XMI.failed()) test_l_and_mmat(XMI, dense);
    // A shortage in L or MMAT ends the work here, before any time goes into compressing files.
    if (XMI.LSSPAC && !XMI.failed()) test_row_file(bump, dense);
    if (XMI.LSSPAC && !XMI.failed()) test_column_file(bump, dense);
}

}  // namespace xolner::lu
