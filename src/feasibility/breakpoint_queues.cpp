/*
 * Sorts the column steps once by heapsort and keeps the row steps in a binary heap that can change
 * while a search runs. Both use places from 1, with the children of place p at 2p and 2p + 1. A
 * search defines the vectors, adds the rows, builds the heap, then reads its top and changes
 * steps. Moves in the row heap go through put, which keeps THER, CRIR and HLP1 consistent, so that
 * a row can be found from its number.
 */
#include "feasibility/breakpoint_queues.hpp"

#include <utility>

#include "messages/line_store.hpp"

namespace xolner {
namespace {

/// Restores a heap of `size` column breakpoints with the largest step on top, whose entry at `place` may be too small.
void sift_column_down(Xolner_Model_Information& XMI, int place, int size, Ties ties) {
    while (place <= size / 2) {
        int child = 2 * place;
        if (child < size && XMI.THEC(child + 1) > XMI.THEC(child)) ++child;
        // Under sink, equal steps change places too, which affects their order but not the
        // sorting.
        const bool stays =
            ties == Ties::sink ? XMI.THEC(place) > XMI.THEC(child) : !(XMI.THEC(child) > XMI.THEC(place));
        if (stays) return;
        std::swap(XMI.THEC(place), XMI.THEC(child));
        std::swap(XMI.CRIC(place), XMI.CRIC(child));
        place = child;
    }
}

}  // namespace

void define_breakpoint_vectors(Xolner_Model_Information& XMI, Temporary_Vectors& temporaries) {
    for (Real_Vector* vector : {&XMI.THEC, &XMI.THER, &XMI.DGRS, &XMI.GBAS, &XMI.GSGN}) {
        temporaries.define(*vector, XMI.LJNROW);
    }
    temporaries.define(XMI.CRIR, XMI.LJNROW);
    temporaries.define(XMI.CRIC, XMI.LJNROW);
}

void sort_column_breakpoints(Xolner_Model_Information& XMI, Ties ties) {
    for (int place = XMI.LKTHEC / 2; place >= 1; --place) sift_column_down(XMI, place, XMI.LKTHEC, ties);
    // The largest step left goes behind the shrinking heap, so 0.7, 0.2, 0.5 ends as 0.2, 0.5,
    // 0.7.
    for (int last = XMI.LKTHEC; last > 1; --last) {
        std::swap(XMI.THEC(1), XMI.THEC(last));
        std::swap(XMI.CRIC(1), XMI.CRIC(last));
        sift_column_down(XMI, 1, last - 1, ties);
    }
}

void Row_Breakpoint_Heap::put(int place, int row, double step) {
    XMI.THER(place) = step;
    XMI.CRIR(place) = row;
    XMI.HLP1(row) = place;
}

/// Puts a row at `place` or, if its step is too large for that, further down.
void Row_Breakpoint_Heap::sink(int place, int row, double step, Ties ties) {
    // Smaller children move up into the gap; the row itself is written once, where the gap ends.
    while (place <= XMI.LKTHER / 2) {
        int child = 2 * place;
        if (child < XMI.LKTHER && XMI.THER(child + 1) < XMI.THER(child)) ++child;
        const bool sinks = ties == Ties::sink ? XMI.THER(child) <= step : XMI.THER(child) < step;
        if (!sinks) break;
        put(place, XMI.CRIR(child), XMI.THER(child));
        place = child;
    }
    put(place, row, step);
}

void Row_Breakpoint_Heap::add(int row, double step) {
    // With LKTHER = 5, the steps 0.4, never and 0.7 go to places 1, 5 and 2.
    const int place = step == never ? --first_idle_ : ++last_crossing_;
    put(place, row, step);
}

void Row_Breakpoint_Heap::build(Ties ties) {
    // The places behind last_crossing_ all hold never, so they need no sifting among themselves.
    for (int place = last_crossing_; place >= 1; --place) sink(place, XMI.CRIR(place), XMI.THER(place), ties);
}

void Row_Breakpoint_Heap::change_step(int row, double step) {
    int place = XMI.HLP1(row);
    if (step > XMI.THER(place)) return sink(place, row, step, Ties::stay);
    // A smaller step rises past larger parents and stops below an equal one.
    for (; place > 1 && XMI.THER(place / 2) > step; place /= 2) put(place, XMI.CRIR(place / 2), XMI.THER(place / 2));
    put(place, row, step);
}

void Row_Breakpoint_Heap::check() const {
    for (int place = 1; place <= XMI.LKTHER; ++place) {
        if (place > 1 && XMI.THER(place) < XMI.THER(place / 2)) {
            to_document(XMI, Spacing::line, "Ther: Error with", place / 2, " and", place);
        }
        const int row = XMI.CRIR(place);
        if (row < 1 || row > XMI.LJNROW) {
            to_document(XMI, Spacing::line, "Crir error. I=", place);
        } else if (XMI.HLP1(row) != place) {
            to_document(XMI, Spacing::line, "Hlp1 error. I=", place);
        }
    }
    for (int position = XMI.LKPPTR + 1; position <= XMI.LJNROW; ++position) {
        const int row = XMI.RNTO(position);
        const int place = XMI.HLP1(row);
        // The range is tested first because place then serves as an index of CRIR.
        if (place < 1 || place > XMI.LKTHER) {
            to_document(XMI, Spacing::line, "hlp1(2) error. Indx=", position);
        } else if (XMI.CRIR(place) != row) {
            to_document(XMI, Spacing::line, "hlp1(3) error. Indx=", position);
        }
    }
}

}  // namespace xolner
