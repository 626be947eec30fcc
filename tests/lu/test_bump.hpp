// A square matrix laid out as a bump, with a driver for Xoinv3 and an independent test of its factors.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "support/test_record.hpp"

namespace xolner::test {

/// A square matrix by columns. Rows and columns count from 1.
struct Sparse_Matrix {
    explicit Sparse_Matrix(int size) : order(size), columns(size + 1) {}
    double& operator()(int row, int column) { return columns[column][row]; }
    int elements() const;

    int order;
    std::vector<std::map<int, double>> columns;
};

// Seeded matrices. With `whole` the values are small integers, so that elements cancel exactly.
Sparse_Matrix random_matrix(int order, int per_column, unsigned seed, bool whole = false);
Sparse_Matrix band_matrix(int order, int half_width, unsigned seed);
/// A random matrix in which the first `border` rows and columns are long.
Sparse_Matrix bordered_matrix(int order, int border, unsigned seed, bool whole = false);

/// The lengths that the vectors start with; 0 stands for ample.
struct Bump_Memory {
    int amat = 0;
    int lmat = 0;
    int m_lists = 0;
};

class Test_Bump : public Test_Record {
public:
    /// Column j of the matrix is variable j. The control cells have their defaults.
    explicit Test_Bump(const Sparse_Matrix& matrix, Bump_Memory memory = {});

    /// Runs Xoinv3, and restarts it with a little more memory for as long as it asks. `before_restart` is called
    /// each time, once the memory has grown.
    void factorize(const std::function<void()>& before_restart = {});
    /// The largest difference between L times U and the basis that CBTO now names, relative to the column's largest
    /// element if that is above 1. Also fails the test if the factors are not complete and in shape.
    double product_error();

    int restarts = 0;

private:
    void define_vectors(Bump_Memory memory);
    void store_jacobian();
    void build_work_files();
    void grow_u_vectors();

    Sparse_Matrix matrix_;
};

}  // namespace xolner::test
