#include "model/kept_values.hpp"

#include <cstring>
#include <vector>

#include "model/variables.hpp"

namespace xolner {
namespace {

/// Whether `kept` held the elements of `now`, bit for bit; if not, it does from here on.
template <class T>
bool renew(std::vector<T>& kept, View<const T> now) {
    const auto length = static_cast<std::size_t>(now.length());
    if (kept.size() == length && (length == 0 || std::memcmp(kept.data(), now.data(), sizeof(T) * length) == 0)) {
        return true;
    }
    kept.assign(now.begin(), now.end());
    return false;
}

template <class T>
bool renew(std::vector<T>& kept, const Vector<T>& now) {
    return renew(kept, View<const T>(now.view()));
}

}  // namespace

void forget_kept_values(Xolner_Model_Information& XMI) {
    // The storage goes too: it lies outside the work array, and lives only while the SLP procedure runs.
    XMI.model.kept_tolerances = {};
    XMI.basis.kept_prices = {};
    const unsigned version = XMI.model.jacobian.version;
    XMI.model.jacobian = {};
    XMI.model.jacobian.version = version + 1;
}

unsigned jacobian_version(Xolner_Model_Information& XMI) {
    Jacobian_Snapshot& snapshot = XMI.model.jacobian;
    const int sizes[] = {XMI.LJNSTR, XMI.LJNROW};
    // Every part is compared and renewed, so that the snapshot is whole whichever differs.
    bool same = renew(snapshot.sizes, View<const int>(sizes, 2));
    same = renew(snapshot.values, XMI.JACE) && same;
    same = renew(snapshot.column_starts, XMI.STCL) && same;
    same = renew(snapshot.rows, XMI.RNUM) && same;
    same = renew(snapshot.row_starts, XMI.STLR) && same;
    same = renew(snapshot.columns, XMI.RCNU) && same;
    if (!same) ++snapshot.version;
    return snapshot.version;
}

bool can_keep_values(const Xolner_Model_Information& XMI) {
    return XMI.STLR.length() == XMI.LJNROW + 1 && XMI.RCNU.defined();
}

Columns_Of_Rows::Columns_Of_Rows(Xolner_Model_Information& record) : XMI(record) {
    XMI.model.listed_columns.clear();
    XMI.model.column_is_listed.resize(static_cast<std::size_t>(XMI.LJNSTR) + 1);
}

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
