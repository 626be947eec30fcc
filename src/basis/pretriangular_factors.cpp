/*
 * Fills in one pivot and, where a column has further elements, its multipliers for each
 * pre-triangular step. The row layout must exist before values are written, so a refresh relies on
 * the RSTR of an earlier call.
 */
#include "basis/pretriangular_factors.hpp"

#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"

namespace xolner {
namespace {

constexpr int l_column_mismatch = 141;  // system error

// Places are handed out downwards: with IR.length() = 100 and LKNPRE = 3, steps 1 to 3 get 100, 99
// and 98, and LKLUIN ends at 98.
void lay_out_rows(Xolner_Model_Information& XMI) {
    XMI.LKLUIN = XMI.IR.length() + 1;
    for (int step = 1; step <= XMI.LKNPRE; ++step) {
        const int row = XMI.RNTO(step);
        XMI.RSTR(row) = --XMI.LKLUIN;
        XMI.RLEN(row) = 1;
        XMI.CSTR(step) = 1;
        XMI.CLEN(step) = 0;
    }
}

}  // namespace

void Xolsck(Xolner_Model_Information& XMI, bool refresh) {
    if (!refresh) lay_out_rows(XMI);

    int l_column = 0;
    for (int step = 1; step <= XMI.LKNPRE; ++step) {
        const int row = XMI.RNTO(step);
        const int diagonal = XMI.RSTR(row);
        const int first = XMI.STCL(XMI.CBTO(step));
        const int count = XMI.STCL(XMI.CBTO(step) + 1) - first;
        XMI.IC(diagonal) = step;
        if (count == 1) {
            XMI.AMAT(diagonal) = XMI.JACE(first);
            continue;
        }

        // NWK2 is not cleared between columns, so the rows in LROW must be this column's own rows
        // without the pivot row.
        for (int e = first; e < first + count; ++e) XMI.NWK2(XMI.RNUM(e)) = XMI.JACE(e);
        const double pivot = XMI.NWK2(row);
        XMI.AMAT(diagonal) = pivot;
        // Single-element columns have no entry in LSOR, so this count can lag behind step.
        ++l_column;
        const int l_start = XMI.LSOR(l_column);
        const int l_end = XMI.LSOR(l_column + 1);
        if (l_end - l_start != count - 1) {
            to_document(XMI, Spacing::line, "Icolp=", l_column, " Lsor=", l_start, " Lsor(Icolp+1)=", l_end);
            return Xosyse(XMI, l_column_mismatch);
        }
        for (int t = l_start; t < l_end; ++t) XMI.LMAT(t) = XMI.NWK2(XMI.LROW(t)) / pivot;
    }
}

}  // namespace xolner
