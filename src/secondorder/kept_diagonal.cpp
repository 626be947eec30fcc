#include "secondorder/kept_diagonal.hpp"

#include <bit>
#include <cstdint>
#include <vector>

#include "model/variables.hpp"
#include "secondorder/kept_diagonal_checks.hpp"
#include "secondorder/sqp_preconditioner.hpp"

namespace xolner {
namespace {

/// The objective row, when the values in it cannot reach any other row of a forward solve: its pivot step is the last
/// that the solve takes, its slack is basic there with nothing else in its column of U, and no operation of L takes a
/// multiple of it. Otherwise 0.
int find_isolated_row(const Xolner_Model_Information& XMI) {
    const int row = XMI.LJOBJR;
    if (row <= 0 || XMI.LKNPRE >= XMI.LJNROW || XMI.RNTO(XMI.LKNPRE + 1) != row) return 0;
    if (!is_slack(XMI, XMI.RWCL(row)) || XMI.CLEN(XMI.CNTO(XMI.LKNPRE + 1)) != 1) return 0;
    for (int t = XMI.LKLFPR + 1; t <= XMI.LKLFIL; ++t) {
        if (XMI.LPIV(t) == row) return 0;
    }
    return row;
}

/// Compares with `words`, and brings up to date there, all that a forward solve with a Jacobian column, the choice of
/// its entries and the pass over the stored Hessian read, as words, except the values that land in `isolated_row`.
/// While the words agree, they are only read; from the first that differs on, they are overwritten.
class Input_Collector {
public:
    Input_Collector(const Xolner_Model_Information& record, int isolated_row, std::vector<std::uint64_t>& words)
        : XMI(record), isolated_row_(isolated_row), words_(words) {}

    /// Returns whether the words were as they are now.
    bool renew() {
        add(XMI.LJNROW, XMI.LJNCOL, XMI.LKNPRE, isolated_row_);
        add_real(XMI.RTEPS0);
        add_l_file();
        add_u_columns();
        for (int row = 1; row <= XMI.LJNROW; ++row) add(XMI.RWCL(row));
        for (int column = 1; column <= XMI.LJNCOL + 1; ++column) add(XMI.STCL(column));
        add(XMI.JACE.length());
        for (int e = 1; e <= XMI.JACE.length(); ++e) {
            add(XMI.RNUM(e));
            add_value(XMI.JACE(e), XMI.RNUM(e));
        }
        add_hessian();
        const bool same = agreed_ == words_.size();
        words_.resize(agreed_ + written_);
        return same;
    }

private:
    void add_l_file() {
        add(XMI.LKLFCN, XMI.LKLFPR, XMI.LKLORG, XMI.LKLSTR, XMI.LKLFIL);
        for (int column = XMI.LKLFCN + 1; column <= XMI.LKLORG + 1; ++column) add(XMI.LSOR(column));
        for (int group = 1; group <= XMI.LKLSTR + 1; ++group) add(XMI.LSTR(group));
        for (int t = XMI.LKLFPR + 1; t <= XMI.LKLFIL; ++t) {
            add(XMI.LROW(t), XMI.LPIV(t));
            add_value(XMI.LMAT(t), XMI.LROW(t));
        }
    }

    void add_hessian() {
        add(XMI.HSST.length(), XMI.HSRW.length(), XMI.HSVL.length());
        for (int column = 1; column <= XMI.HSST.length(); ++column) add(XMI.HSST(column));
        for (int e = 1; e <= XMI.HSRW.length(); ++e) add(XMI.HSRW(e));
        for (int e = 1; e <= XMI.HSVL.length(); ++e) add_real(XMI.HSVL(e));
    }

    void add_u_columns() {
        for (int step = XMI.LKNPRE + 1; step <= XMI.LJNROW; ++step) {
            const int column = XMI.CNTO(step);
            add(XMI.RNTO(step), column, XMI.CLEN(column));
            for (int t = XMI.CSTR(column); t < XMI.CSTR(column) + XMI.CLEN(column); ++t) {
                add(XMI.IR(t));
                add_value(XMI.BMAT(t), XMI.IR(t));
            }
        }
    }

    template <class... Integers>
    void add(Integers... values) {
        (add_word(static_cast<std::uint64_t>(static_cast<std::int64_t>(values))), ...);
    }
    void add_real(double value) { add_word(std::bit_cast<std::uint64_t>(value)); }
    void add_word(std::uint64_t word) {
        if (written_ == 0 && agreed_ < words_.size() && words_[agreed_] == word) {
            ++agreed_;
            return;
        }
        const std::size_t at = agreed_ + written_++;
        if (at < words_.size()) {
            words_[at] = word;
        } else {
            words_.push_back(word);
        }
    }
    /// A value that lands in `row`.
    void add_value(double value, int row) { add_real(row == isolated_row_ ? 0.0 : value); }

    const Xolner_Model_Information& XMI;
    int isolated_row_;
    std::vector<std::uint64_t>& words_;
    std::size_t agreed_ = 0;   // the words from the first that were as they are now
    std::size_t written_ = 0;  // the words after those, written anew
};

}  // namespace

Kept_Diagonal::Kept_Diagonal(Xolner_Model_Information& record) : XMI(record), isolated_row_(find_isolated_row(record)) {
    Second_Order_Memory& memory = XMI.second_order;
    if (Input_Collector(XMI, isolated_row_, memory.diagonal_inputs).renew()) return;

    const auto columns = static_cast<std::size_t>(XMI.LJNCOL) + 1;
    memory.diagonal.assign(columns, 0.0);
    memory.diagonal_is_kept.assign(columns, 0);
}

double Kept_Diagonal::at(int position) {
    Second_Order_Memory& memory = XMI.second_order;
    const int variable = XMI.RGFR(position);
    if (position < XMI.LKNSUP && memory.diagonal_is_kept[variable]) {
        if constexpr (checked_build) test_kept_diagonal(XMI, variable, memory.diagonal[variable]);
        return memory.diagonal[variable];
    }
    bool dropped_another = false;
    const double value = Xohdia(XMI, variable, work_is_clear_, isolated_row_, dropped_another);
    work_is_clear_ = true;
    memory.diagonal[variable] = value;
    memory.diagonal_is_kept[variable] = !dropped_another;
    return value;
}

}  // namespace xolner
