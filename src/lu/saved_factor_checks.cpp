#include "lu/saved_factor_checks.hpp"

#include <initializer_list>
#include <string>

namespace xolner::lu {

/// The work vectors of the factorization of the bump, which an inversion that ended early may have kept.
bool Saved_Factor_Checks::bump_vectors() {
    if (!XMI.MMAT.defined()) return true;
    const std::initializer_list<const Any_Vector*> by_row = {&XMI.CPNX, &XMI.CPPR, &XMI.RPNX, &XMI.RPPR, &XMI.HLP3,
                                                             &XMI.CLMN, &XMI.NXTC, &XMI.PRVC, &XMI.MACT, &XMI.MLOW,
                                                             &XMI.CLOK, &XMI.NXTR, &XMI.PRVR, &XMI.MROW, &XMI.MREX};
    for (const Any_Vector* vector : by_row) {
        if (!required(*vector, m)) return false;
    }
    if (!same_lengths({&XMI.CLOL, &XMI.CLIN, &XMI.LISC, &XMI.RLOL, &XMI.RLIN, &XMI.LISR, &XMI.STCC, &XMI.STCR}) ||
        !word("The length of CLOL", XMI.CLOL.length(), 0, m)) {
        return false;
    }
    return required(XMI.STMC, XMI.LKMARK) && required(XMI.MMAT, 2 * Count{XMI.CLOL.length()} + XMI.LKMARK);
}

bool Saved_Factor_Checks::factor_vectors() {
    // U by rows in IC and AMAT, and by columns in IR and BMAT; L as a file of row operations.
    if (!same_lengths({&XMI.IC, &XMI.IR, &XMI.AMAT, &XMI.BMAT, &XMI.C2RP, &XMI.R2CP}) ||
        !same_lengths({&XMI.LROW, &XMI.LPIV, &XMI.LMAT}) || !required(XMI.LSTR)) {
        return false;
    }
    const Count u_room = XMI.IC.length(), l_room = XMI.LROW.length();
    if (!word("LKLFIL", XMI.LKLFIL, 0, l_room) || !word("LKLSTR", XMI.LKLSTR, 0, XMI.LSTR.length() - 1) ||
        !word("LKLORG", XMI.LKLORG, 0, m) || !elements_within(XMI.RSTR, 0, u_room + 1) ||
        !elements_within(XMI.CSTR, 0, u_room + 1) || !elements_within(XMI.RLEN, 0, u_room) ||
        !elements_within(XMI.CLEN, 0, u_room)) {
        return false;
    }
    // Only the parts in use, which every solve with the factors reads: the rest of each file is room to grow, whatever
    // it holds. The columns of L and the groups of updates lie inside the part in use, which is all that a solve is
    // sure to find sound. Each group of updates ends with the row that it changes.
    const Count l_end = Count{XMI.LKLFIL} + 1;
    if (!elements_within(XMI.LROW, 1, m, 1, XMI.LKLFIL) || !elements_within(XMI.LPIV, 1, m, 1, XMI.LKLFIL) ||
        !elements_within(XMI.LSTR, 1, l_end, 1, XMI.LKLSTR > 0 ? XMI.LKLSTR + 1 : 0) ||
        !elements_within(XMI.LSOR, 1, l_end, 1, XMI.LKLORG + 1)) {
        return false;
    }
    for (int group = 1; group <= XMI.LKLSTR; ++group) {
        if (XMI.LSTR(group + 1) <= XMI.LSTR(group)) {
            return fail("Group " + std::to_string(group) + " of the updates in LSTR is empty");
        }
    }
    if (!solved_steps_start_inside(u_room)) return false;
    for (int k = 1; k <= m; ++k) {
        const int row_end = XMI.RSTR(k) + XMI.RLEN(k), column_end = XMI.CSTR(k) + XMI.CLEN(k);
        const bool starts_outside = (XMI.RLEN(k) > 0 && XMI.RSTR(k) < 1) || (XMI.CLEN(k) > 0 && XMI.CSTR(k) < 1);
        if (starts_outside || row_end > u_room + 1 || column_end > u_room + 1) {
            return fail("Row or column " + std::to_string(k) + " of U runs beyond its file");
        }
        // Inside a row or column every entry names its column or row: the index 0 marks a free slot, which the
        // factorization, the removal of small elements and the updates leave only outside them. The solves would read
        // and write the word before their vector there. The cross-links of the two files matter only inside an
        // inversion, which builds them afresh.
        if (!elements_within(XMI.IC, 1, m, XMI.RSTR(k), row_end - 1) ||
            !elements_within(XMI.IR, 1, m, XMI.CSTR(k), column_end - 1)) {
            return false;
        }
    }
    return word("LKLFIN", XMI.LKLFIN, 0, l_room) && word("LKVFPR", XMI.LKVFPR, 0, l_room) &&
           word("LKLFPR", XMI.LKLFPR, 0, l_room) && word("LKLFCN", XMI.LKLFCN, 0, m) &&
           word("LKUFIL", XMI.LKUFIL, 0, u_room) && word("LKUFIN", XMI.LKUFIN, 0, u_room) &&
           word("LKCOLF", XMI.LKCOLF, 0, u_room + 1) && word("LKROWF", XMI.LKROWF, 0, u_room + 1) &&
           word("LKLUF", XMI.LKLUF, 0, u_room + 1) && word("LKLUIN", XMI.LKLUIN, 0, u_room + 1);
}

/// The solves with U divide by the first element of a step's column or row, whatever its length: the backward solve by
/// that of the column of every step after the fixed pre-triangular part, the transposed solve and the scan for small
/// pivots by that of the row of every step. A row or column that an inversion which ended early left empty still starts
/// inside the file, where the work files put it; one that starts before or after it would be read outside AMAT or BMAT.
bool Saved_Factor_Checks::solved_steps_start_inside(Count u_room) {
    if (!required(XMI.CNTO, m) || !elements_within(XMI.CNTO, 1, m) || !required(XMI.RNTO, m) ||
        !elements_within(XMI.RNTO, 1, m) || !word("LKNPRE", XMI.LKNPRE, 0, m)) {
        return false;
    }
    const auto outside = [u_room](int start) { return start < 1 || start > u_room; };
    const auto named = [u_room](const char* kind, int index, int step, int start) {
        return std::string(kind) + " " + std::to_string(index) + " of U, which step " + std::to_string(step) +
               " solves, starts at " + std::to_string(start) + ", outside 1 to " + std::to_string(u_room);
    };
    for (int step = 1; step <= m; ++step) {
        const int row = XMI.RNTO(step), column = XMI.CNTO(step);
        if (outside(XMI.RSTR(row))) return fail(named("Row", row, step, XMI.RSTR(row)));
        if (step > XMI.LKNPRE && outside(XMI.CSTR(column))) {
            return fail(named("Column", column, step, XMI.CSTR(column)));
        }
    }
    return true;
}

}  // namespace xolner::lu
