/*
 * Frees the kept values and gathers the columns that meet chosen rows, using a list and flags held
 * in the record.
 */
#include "model/kept_values.hpp"

#include "model/variables.hpp"

namespace xolner {

void forget_kept_values(Xolner_Model_Information& XMI) {
    // The storage goes too: it lies outside the work array, and lives only while the SLP procedure runs.
    XMI.model.kept_tolerances = {};
    XMI.basis.kept_prices = {};
}

bool can_keep_values(const Xolner_Model_Information& XMI) {
    return XMI.STLR.length() == XMI.LJNROW + 1 && XMI.RCNU.defined();
}

Columns_Of_Rows::Columns_Of_Rows(Xolner_Model_Information& record) : XMI(record) {
    XMI.model.listed_columns.clear();
    // One element extra lets a column number from 1 serve as the index.
    XMI.model.column_is_listed.resize(static_cast<std::size_t>(XMI.LJNSTR) + 1);
}

// Resets only the flags of listed columns, so the cost follows the list, not the model. As the
// list is shared through the record, two of these objects must not overlap.
Columns_Of_Rows::~Columns_Of_Rows() {
    for (const int column : XMI.model.listed_columns) XMI.model.column_is_listed[column] = 0;
    XMI.model.listed_columns.clear();
}

void Columns_Of_Rows::add_row(int row) {
    const View<const int> columns = XMI.RCNU;
    for (const int p : row_elements(XMI, row)) {
        const int column = columns(p);
        if (XMI.model.column_is_listed[column]) continue;
        XMI.model.column_is_listed[column] = 1;
        XMI.model.listed_columns.push_back(column);
    }
}

}  // namespace xolner
