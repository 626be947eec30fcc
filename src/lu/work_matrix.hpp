#pragma once

#include "record/solver_record.hpp"

namespace xolner::lu {

/// How MMAT is divided into columns.
struct Matrix_Shape {
    int Mr = 0;  // rows, and so the leading dimension
    int Mc = 0;  // columns
};

/// A block of the active submatrix under elimination, by columns in MMAT.
///
/// The block has LJPIVC rows and LJPIVR columns. Its row i is row LISR(i) of the basis and its column j is column
/// LISC(j); HLP1 and HLP3 map the other way, and are 0 outside the block. Pivot k is at (k, k), with its row of U to
/// the right and its multipliers below. The updates of the rest are delayed, and applied LFBLCK pivots at a time.
class Work_Matrix {
public:
    Work_Matrix(Xolner_Model_Information& record, Matrix_Shape shape)
        : XMI(record), Mr(shape.Mr), values_(record.MMAT) {}

    double& operator()(int i, int j) const { return values_(i + (j - 1) * Mr); }

    /// Divides the column of pivot `Npiv` by the pivot.
    void form_multipliers();
    /// Applies the delayed pivots to the rest of the block, if there are LFBLCK of them.
    void Block_Updt();
    /// Applies the delayed pivots to the rest of the block.
    void apply_delayed_pivots();
    /// Applies the delayed pivots to one column of MMAT below the pivot rows. They stay delayed.
    void update_column(int j);
    /// Applies the delayed pivots before pivot `i` to row `i`, right of the diagonal and up to `last_column`.
    void update_row(int i, int last_column);

    /// Exchanges two rows of the block, with their entries in LISR and HLP1.
    void swap_rows(int one, int other);

    /// Writes the rows of all pivots to U, and returns the number of elements.
    int store_u_rows() const;
    /// Writes the multipliers of pivot `k` as a column of L, unless all are dropped. Returns their number.
    int store_l_column(int k) const;
    /// Takes the block's rows and columns out of HLP1 and HLP3.
    void clear_markers() const;

    int Npiv = 0;    // pivots taken
    int Npused = 0;  // pivots that have been applied to the rest of the block

private:
    void update_columns(int first, int last);
    template <int pivots>
    void update_columns_by(int first, int last);

    Xolner_Model_Information& XMI;
    int Mr;  // the leading dimension
    View<double> values_;
};

}  // namespace xolner::lu
