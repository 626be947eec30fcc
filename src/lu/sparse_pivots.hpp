#pragma once

#include "lu/bump.hpp"

namespace xolner::lu {

/// The eliminations that update at most one row or one column, named for the pivot's column count by its row count.
///
/// Each writes the row of U and the column of L, updates the work files, and files every line that it has changed. The
/// pivot's row and column must be out of the lists, and LU_Space must have found room.
class Sparse_Pivots {
public:
    explicit Sparse_Pivots(Bump& bump)
        : XMI(bump.XMI), bump_(bump), files_(bump.files), lists_(bump.lists), pivot_(bump.pivot) {}

    /// A row singleton: its column goes to L, and nothing is updated.
    void PIV_P_BY_1();
    /// A column singleton: its row goes to U, and nothing is updated.
    void PIV_1_BY_P();
    /// Updates a single element.
    void PIV_2_BY_2();
    /// Updates the other column of the pivot row, which must be sparse.
    void PIV_P_BY_2();
    /// Updates the other row of the pivot column, which must be sparse.
    void PIV_2_BY_P();

private:
    class Pending_Updates;
    struct Column_Update;

    int open_u_row();
    double move_to_u(int position, int offset);
    void Pivot_Row_To_U();
    double Pivot_Col_To_L();

    bool survives(double& value, int column) const;
    void update_element(int position, int column, double value);
    bool add_fill(int row, int column, double value);
    void update_maximum(int column, double value, double removed);

    int find_element(int row, int column);
    void revise_key_for_fill(int row, int column, int old_count);

    void update_column(Column_Update& update, Pending_Updates& pending);
    void fill_column(Column_Update& update, Pending_Updates& pending);
    void refile_updated_column(const Column_Update& update);

    void update_row(int row, double multiplier, Pending_Updates& pending);
    void fill_row(int row, double multiplier, Pending_Updates& pending);
    void refile_shortened_column(int column, int old_count, bool always_move);
    void refile_updated_row(int row, int old_count);
    void revise_keys_in_row(int row);

    Xolner_Model_Information& XMI;
    Bump& bump_;
    Work_Files& files_;
    Markowitz_Lists& lists_;
    Pivot& pivot_;
};

}  // namespace xolner::lu
