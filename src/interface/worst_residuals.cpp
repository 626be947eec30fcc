#include "interface/worst_residuals.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/vector_stack.hpp"
#include "messages/error_reports.hpp"
#include "messages/line_store.hpp"
#include "messages/numbered_messages.hpp"

namespace xolner {
namespace {

/// Fills GMAX (residual) and GIND (row) in decreasing order, and returns the length of the list. A residual must exceed
/// the smallest one listed so far, so the list can stay short; but nothing left out is larger than anything in it.
int list_worst_residuals(Xolner_Model_Information& XMI) {
    int count = 0;
    double threshold = XMI.RTNWMA;
    for (int k = 1; k <= XMI.LJNROW; ++k) {
        const int row = XMI.RNTO(k);
        const double residual = std::abs(XMI.GRES(row));
        if (!(residual > threshold)) continue;

        if (count < XMI.LFLERR) ++count;
        int place = count;
        for (; place > 1 && XMI.GMAX(place - 1) < residual; --place) {
            XMI.GMAX(place) = XMI.GMAX(place - 1);
            XMI.GIND(place) = XMI.GIND(place - 1);
        }
        XMI.GMAX(place) = residual;
        XMI.GIND(place) = row;
        threshold = XMI.GMAX(count);
    }
    return count;
}

/// `field` gives the field of an item from its place in the list.
template <class Make_Field>
void print_list(Xolner_Model_Information& XMI, const char* label, int count, int per_line, Make_Field field) {
    for (int first = 1; first <= count; first += per_line) {
        std::string line = label;
        for (int place = first; place <= std::min(count, first + per_line - 1); ++place) {
            line += format_text(field(place));
        }
        to_document(XMI, Spacing::line, line);
    }
}

}  // namespace

void report_worst_residuals(Xolner_Model_Information& XMI) {
    Temporary_Vectors temporaries(XMI);
    temporaries.define(XMI.GMAX, XMI.LFLERR);
    temporaries.define(XMI.GIND, XMI.LFLERR);
    if (XMI.failed() || !XMI.LSSPAC) return;

    const int count = list_worst_residuals(XMI);
    Xonmsg(XMI, Message::largest_residuals, Delivery::document_flushed, {.P3 = count});
    double sum = 0.0;
    for (int place = 1; place <= count; ++place) {
        Xoerrw(XMI, XMI.GIND(place), "Sorted residual no " + Xoitxt(place) + " = " + Xogtxt(XMI.GMAX(place), 18, 8));
        if (XMI.failed()) return;
        sum += XMI.GMAX(place);
    }

    to_document(XMI, Spacing::line, "The worst", I(3, count), " constraints. Sum=", E(14, 5, sum),
                " %=", F(7, 3, count > 0 ? 100.0 : 0.0));
    print_list(XMI, "Indx=", count, /*per_line=*/10, [&](int place) { return I(7, XMI.GIND(place)); });
    print_list(XMI, "Gres=", count, /*per_line=*/5, [&](int place) { return E(14, 5, XMI.GMAX(place)); });
    print_list(XMI, "Gr% =", count, /*per_line=*/5,
               [&](int place) { return F(place % 5 == 1 ? 10 : 14, 3, XMI.GMAX(place) / sum * 100.0); });
}

}  // namespace xolner
