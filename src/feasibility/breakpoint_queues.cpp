#include "feasibility/breakpoint_queues.hpp"

#include <utility>

#include "messages/line_store.hpp"

namespace xolner {
namespace {

// Restores a heap of `size` column breakpoints with the largest step on top, whose entry at `place` may be too small.
void sift_column_down(Xolner_Model_Information& XMI, int place, int size) {
    while (place <= size / 2) {
        int child = 2 * place;
        if (child < size && XMI.THEC(child + 1) > XMI.THEC(child)) ++child;
        if (XMI.THEC(place) > XMI.THEC(child)) return;
        std::swap(XMI.THEC(place), XMI.THEC(child));
        std::swap(XMI.CRIC(place), XMI.CRIC(child));
        place = child;
    }
}

}  // namespace

void sort_column_breakpoints(Xolner_Model_Information& XMI) {
    for (int place = XMI.LKTHEC / 2; place >= 1; --place) sift_column_down(XMI, place, XMI.LKTHEC);
    for (int last = XMI.LKTHEC; last > 1; --last) {
        std::swap(XMI.THEC(1), XMI.THEC(last));
        std::swap(XMI.CRIC(1), XMI.CRIC(last));
        sift_column_down(XMI, 1, last - 1);
    }
}

void Row_Breakpoint_Heap::put(int place, int row, double step) {
    XMI.THER(place) = step;
    XMI.CRIR(place) = row;
    XMI.HLP1(row) = place;
}

// 0 for a leaf.
int Row_Breakpoint_Heap::smaller_child(int place) const {
    if (place > XMI.LKTHER / 2) return 0;
    const int left = 2 * place;
    return left < XMI.LKTHER && XMI.THER(left + 1) < XMI.THER(left) ? left + 1 : left;
}

void Row_Breakpoint_Heap::add(int row, double step) {
    put(step == never ? --first_idle_ : ++last_crossing_, row, step);
}

void Row_Breakpoint_Heap::build() {
    for (int start = last_crossing_; start >= 1; --start) {
        const int row = XMI.CRIR(start);
        const double step = XMI.THER(start);
        int place = start;
        for (int child = smaller_child(place); child != 0 && XMI.THER(child) <= step; child = smaller_child(place)) {
            put(place, XMI.CRIR(child), XMI.THER(child));
            place = child;
        }
        put(place, row, step);
    }
}

void Row_Breakpoint_Heap::change_step(int row, double step) {
    int place = XMI.HLP1(row);
    if (step <= XMI.THER(place)) {
        for (; place > 1 && XMI.THER(place / 2) > step; place /= 2) {
            put(place, XMI.CRIR(place / 2), XMI.THER(place / 2));
        }
    } else {
        for (int child = smaller_child(place); child != 0 && XMI.THER(child) < step; child = smaller_child(place)) {
            put(place, XMI.CRIR(child), XMI.THER(child));
            place = child;
        }
    }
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
        if (place < 1 || place > XMI.LKTHER) {
            to_document(XMI, Spacing::line, "hlp1(2) error. Indx=", position);
        } else if (XMI.CRIR(place) != row) {
            to_document(XMI, Spacing::line, "hlp1(3) error. Indx=", position);
        }
    }
}

}  // namespace xolner
