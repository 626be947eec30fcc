// Ranges for the two kinds of loop that the factorization is made of.
#pragma once

#include "record/index_range.hpp"
#include "record/solver_record.hpp"

namespace xolner::lu {

/// The positions of a column in the column file.
inline Index_Range column_entries(const Xolner_Model_Information& XMI, int column) {
    return {XMI.CSTR(column), XMI.CSTR(column) + XMI.CLEN(column) - 1};
}

/// The positions of a row in the row file, or in U once it has been a pivot row.
inline Index_Range row_entries(const Xolner_Model_Information& XMI, int row) {
    return {XMI.RSTR(row), XMI.RSTR(row) + XMI.RLEN(row) - 1};
}

/// The steps whose rows (RNTO) and columns (CNTO) make up the active submatrix.
inline Index_Range remaining_steps(const Xolner_Model_Information& XMI) {
    return {XMI.LKINDX, XMI.LJNROW};
}

/// The members of a linked list. Each link is read ahead, so the loop may move the current member to another list.
struct List_Members {
    struct Iterator {
        const Integer_Vector& links;
        int member;
        int following = member == 0 ? 0 : links(member);

        int operator*() const { return member; }
        void operator++() {
            member = following;
            if (member != 0) following = links(member);
        }
        bool operator!=(const Iterator& end) const { return member != end.member; }
    };

    Iterator begin() const { return {links, head}; }
    Iterator end() const { return {links, 0}; }

    int head;
    const Integer_Vector& links;
};

inline List_Members listed_columns(const Xolner_Model_Information& XMI, int head) {
    return {head, XMI.NXTC};
}
inline List_Members listed_rows(const Xolner_Model_Information& XMI, int head) {
    return {head, XMI.NXTR};
}

}  // namespace xolner::lu
