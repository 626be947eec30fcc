// The control cells: the components of the solver record that users name in options.
#pragma once

#include <span>
#include <string_view>

namespace xolner {

enum class Cell_Type { real = 1, integer = 2, logical = 3 };

/// Where a cell lives: the record's table of its type, and its index there.
struct Cell_Address {
    Cell_Type type;
    int index;
};

/// One entry of the directory.
struct Control_Cell {
    std::string_view Cell_Name;  // in upper case, without padding
    Cell_Address address;
    bool settable = true;  // false for a cell that only the solver may change
};

/// All the control cells.
std::span<const Control_Cell> Cell_Directory();

/// The cell with exactly this name, in upper case and without padding; null when there is none.
const Control_Cell* find_cell(std::string_view name);

}  // namespace xolner
