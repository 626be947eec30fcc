// The state of one update of the factors, private to this layer. lu_update.cpp stores the spike and reduces the bump;
// hessenberg_elimination.cpp makes what is left of it triangular.
#pragma once

#include "basis/update_storage.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// The methods that return bool tell whether the update goes on.
class Lu_Updater {
public:
    enum class Failure { none, memory, growth, pivot };

    /// HLP3 and HLP4 must be defined, with m elements. `time_mark` is the clock's reading at the last time line.
    Lu_Updater(Xolner_Model_Information& record, double& time_mark);

    [[nodiscard]] bool update(int entering, int leaving);
    /// Why the update failed; `none` after a system error.
    Failure failure() const { return failure_; }

private:
    /// A pivot step's row, basis column and variable, which move together when a singleton is permuted.
    struct Pivot {
        int row;
        int column;
        int variable;
    };

    // lu_update.cpp
    bool find_leaving_step(int leaving);
    bool remove_old_column();
    bool work_vectors_are_clear();
    int form_spike(int entering);
    bool store_spike_in_column(int count);
    bool store_spike_in_rows(double& growth);
    bool take_spike_as_it_is();
    bool restore_triangular_form();
    void Bump_Col_Singletons();  // moves column singletons to the front of the bump
    void Bump_Row_Singletons();  // moves row singletons to its end
    Pivot pivot_at(int step) const;
    void place(const Pivot& pivot, int step);
    void set_aside(int place, const Pivot& pivot);
    Pivot taken_back(int place) const;
    bool fail(Failure failure);
    bool growth_is_tolerable(const char* label, double largest, double pivot);

    // hessenberg_elimination.cpp
    bool Hess_Col_Singletons();  // moves column singletons out of the Hessenberg bump
    bool Hess_Row_Singletons();  // moves row singletons out of it
    bool singleton_is_acceptable(int row, int column, bool is_column_singleton);
    bool Hess_Elimination();  // makes the rest triangular
    bool choose_first_pivot_row();
    bool eliminate_step(Spike_Row& spike, int step);
    bool interchange_rows(Spike_Row& spike, int step);
    bool eliminate_entry(Spike_Row& spike, int step);
    bool record_row_operation(double multiplier, int target_row, int pivot_row);
    bool finish_last_step(Spike_Row& spike);
    bool candidates_are_acceptable(double diagonal, double entry, const char* small_label, const char* large_label);

    Xolner_Model_Information& XMI;
    const U_File rows_;
    const U_File columns_;
    const double Pivmin;  // the smallest acceptable pivot
    const double Uumax;   // the largest acceptable ratio of an element of U to the pivot of its row
    double& time_mark_;

    int first_ = 0;  // the steps of the bump
    int last_ = 0;
    int spike_column_ = 0;
    int leaving_row_ = 0;     // the row that has lost its diagonal
    int open_group_row_ = 0;  // the row that the last row operation changed
    Failure failure_ = Failure::none;
};

}  // namespace xolner
