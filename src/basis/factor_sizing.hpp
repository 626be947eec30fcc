// The lengths of the vectors that hold the factors. They come in groups that grow together:
//
//     U and the work files    IC, IR, AMAT, BMAT, R2CP, C2RP
//     the L file              LMAT, LPIV, LROW
//     the updates' groups     LSTR
//     the Markowitz lists     STMC, MMAT
#pragma once

#include <initializer_list>

#include "core/vector_services.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// The order that the bump has at most, and at least 1.
int largest_bump_order(const Xolner_Model_Information& XMI);

/// Grows the vectors during one inversion. A method that returns false has found too little memory, and cleared LSSPAC.
class Factor_Sizing {
public:
    explicit Factor_Sizing(Xolner_Model_Information& record) : XMI(record) {}

    /// Makes room for an attempt, judged by the elements of the basis and the size of the last factors.
    [[nodiscard]] bool prepare_attempt();

    /// Makes room after Xoinv3 has run short, by extrapolating from the steps that it has done. Moves U to the new end
    /// of its vectors.
    [[nodiscard]] bool extend_for_bump();

    /// The Jacobian elements of the basis, as prepare_attempt counted them.
    int basis_elements() const { return basis_elements_; }

private:
    struct Wanted_Lengths {
        int u_file;
        int l_file;
        int m_lists;
    };

    int count_basis_elements() const;
    bool size_update_groups();
    bool size_u_file();
    bool size_l_file();

    Wanted_Lengths estimate_remainder();
    Wanted_Lengths estimate_dense(double order) const;
    Wanted_Lengths estimate_sparse(double order, double density, double elements) const;
    void insist_on_growth(Wanted_Lengths& wanted) const;
    void move_u_up(int old_length) const;

    bool grow_u_file(int increase, const char* refusal);
    bool grow_l_file(int increase);
    bool grow_m_lists(int increase);
    int room_for(int increase, Type_Counts group, const char* refusal);
    bool grow(std::initializer_list<Any_Vector*> group, int increase);

    void trace_growth(const char* heading, const Any_Vector& member, int increase) const;
    void trace_space() const;
    void trace_shortage(int elements, int order, float density) const;

    Xolner_Model_Information& XMI;
    Type_Counts reserve_;  // what the work vectors of the bump take
    int basis_elements_ = 0;
    int step_of_last_shortage_ = 0;
    bool found_dense_ = false;
};

}  // namespace xolner
