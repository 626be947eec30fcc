// The two files that hold the active submatrix (see lu/bump_factorization.hpp for their vectors).
//
// A "line" is a row or a column. Each line has one extent in its file, and a chain lists the lines in storage order,
// with free positions between them for fill. Every element is in both files, and its two entries point at each other.
//
// Fill between a dense row and a dense column is appended to both without a search for an existing element. These
// entries form the tails of the two lines, where an element can occur several times: its value is the sum. Only
// Compres_Dense_Row and Compres_Dense_Col take entries out of a tail.
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

#include "lu/index_ranges.hpp"
#include "record/arithmetic.hpp"
#include "record/solver_record.hpp"

namespace xolner {

/// Takes a row out of the storage order of the row file. If it was the last, LKROWF falls to the new last row's
/// reserve.
void Xoulk1(Xolner_Model_Information& XMI, int row);
/// As Xoulk1, for a column and LKCOLF.
void Xoulk2(Xolner_Model_Information& XMI, int column);

namespace lu {

/// MROW of a dense row and MACT of a dense column. MREX and MLOW then hold the lengths of their tails.
inline constexpr int dense_mark = -1;

inline bool is_dense_row(const Xolner_Model_Information& XMI, int row) {
    return XMI.MROW(row) < 0;
}
inline bool is_dense_column(const Xolner_Model_Information& XMI, int column) {
    return XMI.MACT(column) < 0;
}

/// The count of a line without its tail.
inline int row_count_before_tail(const Xolner_Model_Information& XMI, int row) {
    return XMI.RLEN(row) - (is_dense_row(XMI, row) ? XMI.MREX(row) : 0);
}
inline int column_count_before_tail(const Xolner_Model_Information& XMI, int column) {
    return XMI.CLEN(column) - (is_dense_column(XMI, column) ? XMI.MLOW(column) : 0);
}

/// The value of the element at a position of the row file.
inline double& row_file_value(const Xolner_Model_Information& XMI, int position) {
    return XMI.BMAT(XMI.R2CP(position));
}

/// Whether a value in this column is too small to be kept.
inline bool should_drop(const Xolner_Model_Information& XMI, double value, int column) {
    return XMI.LSDROP && std::abs(value) <= XMI.CLMN(column);
}

/// The order of the active submatrix, the coming pivot included.
inline int rows_left(const Xolner_Model_Information& XMI) {
    return XMI.LJNROW - XMI.LKINDX + 1;
}
/// The elements that the bump has put into L and U so far.
inline int factor_elements(const Xolner_Model_Information& XMI) {
    return (XMI.LKLUIN - XMI.LKLUF) + (XMI.LKLFIL - XMI.LKLFIN);
}
/// The entries in each work file.
inline int active_elements(const Xolner_Model_Information& XMI) {
    return XMI.LKBMPE + XMI.LKRFIL - factor_elements(XMI);
}

/// Writes a line for each nonzero among the first LJNROW `markers`, and tells whether there was one.
bool report_set_markers(Xolner_Model_Information& XMI, const Integer_Vector& markers, std::string_view label);

/// One of the two files, under names that fit both.
struct Line_File {
    static Line_File of_rows(Xolner_Model_Information& XMI);
    static Line_File of_columns(Xolner_Model_Information& XMI);

    /// The position after the last entry of a line.
    int end(int line) const { return start(line) + count(line); }
    bool is_dense(int line) const { return kind(line) < 0; }
    int tail_length(int line) const { return is_dense(line) ? tail(line) : 0; }
    /// The position that no line may reach.
    int limit() const { return holds_values ? value.length() : *lowest_of_u; }
    /// The free positions that follow a line.
    int room_after(int line) const { return (next(line) != 0 ? start(next(line)) : limit()) - end(line); }

    /// Copies an entry, and makes its twin in the other file point at the copy.
    void move_entry(int from, int to) const {
        if (from == to) return;
        index(to) = index(from);
        cross(to) = cross(from);
        back(cross(to)) = to;
        if (holds_values) value(to) = value(from);
    }
    /// Deletes an entry that lies before the tail of its line.
    void delete_entry(int line, int position) const {
        --count(line);
        const int last_entry = end(line);
        const int last_before_tail = last_entry - tail_length(line);
        move_entry(last_before_tail, position);
        move_entry(last_entry, last_before_tail);
    }
    void swap_entries(int one, int other) const;
    /// Moves the extent of a line, empty slots and all. The old and the new extent may overlap.
    void move_line(int line, int new_start) const;

    bool holds_values;  // true of the column file
    View<double> value;
    View<int> start, count;
    View<int> index;           // the crossing line of each entry; 0 in an empty slot
    View<int> cross, back;     // from this file's positions to the other's, and from the other's to this one's
    View<int> next, previous;  // the storage order
    int &first, &last;         // the ends of the storage order
    int& high_water;           // the last position that the last line has reserved
    int& moved;                // entries moved to make room
    const int* lowest_of_u;    // in the row file, which shares its vectors with U
    View<int> kind, tail;      // MROW and MREX, or MACT and MLOW
};

/// The changes to the active submatrix, each of which keeps the two files in step.
class Work_Files {
public:
    /// No vector may move while the object lives.
    explicit Work_Files(Xolner_Model_Information& record);

    // Each deletion fills the hole with a later entry of the line. The element must not lie in a tail.
    /// Takes the element at this position of the row file out of its column.
    void Delete_From_Col(int row_position) { columns_.delete_entry(XMI.IC(row_position), XMI.R2CP(row_position)); }
    /// Takes the element at this position of the column file out of its row.
    void Delete_From_Row(int column_position) {
        rows_.delete_entry(XMI.IR(column_position), XMI.C2RP(column_position));
    }
    /// Takes the element at this position of the column file out of both files.
    void Delete_Element(int column_position);

    /// Appends an element to its row and its column. The position after each must be free.
    void Add_Fill_Element(int row, int column, double value);
    void swap_row_entries(int one, int other) { rows_.swap_entries(one, other); }

    /// The free positions that follow a row.
    int Room_After_Row(int row) const { return rows_.room_after(row); }

    // These lengthen the line by `extra` empty slots, so that the room travels with it when room is made for further
    // lines. The caller lowers the count again before it adds the elements. Entries can move in both files, and HLP1
    // and HLP3 must be clear. Test XMI.failed() afterwards.
    void Make_Room_In_Row(int row, int extra) { make_room(rows_, row, extra); }
    void Make_Room_In_Col(int column, int extra) { make_room(columns_, column, extra); }

    // Dissolve all tails, and slide the lines down until each keeps no more than the slack that RVLUFC allows.
    void Compres_Rows();
    void Compres_Cols();

    // Merge the duplicates in the tail of a dense line and dissolve the tail. The crossing dense lines get shorter too.
    void Compres_Dense_Row(int row);     // needs HLP3 clear
    void Compres_Dense_Col(int column);  // needs HLP1 clear

    /// Set by Compres_Rows when the fill so far suggests that AMAT will be too short.
    bool Estspc = false;

private:
    struct Tail_Messages;

    void make_room(Line_File& file, int line, int extra);
    void free_positions_after(Line_File& file, int line, int extra);
    bool fits_at_top(const Line_File& file, int line, int extra) const;
    void move_one_line_away(Line_File& file, int line, int extra);
    void pack_around(Line_File& file, int line, int extra);
    void Row_To_Top(int row);
    void Col_To_Top(int column);
    void move_to_top(Line_File& file, int line);
    int reserve_end(const Line_File& file, int line) const;
    int slide_lines_down(Line_File& file);
    void estimate_space();

    void dissolve_tail(Line_File& file, int line, const Tail_Messages& messages);
    int merge_tail(Line_File& file, int line, int last);

    bool is_row_file(const Line_File& file) const { return &file == &rows_; }

    Xolner_Model_Information& XMI;
    Line_File rows_;
    Line_File columns_;
    bool Compressing = false;  // a compression is making room, so extents can end in empty slots
};

inline void Work_Files::Add_Fill_Element(int row, int column, double value) {
    const bool joins_tails = rows_.is_dense(row) && columns_.is_dense(column);
    const auto open_slot = [joins_tails](const Line_File& file, int line) {
        const int end = file.end(line);
        ++file.count(line);
        if (joins_tails) {
            ++file.tail(line);
            return end;
        }
        const int tail_start = end - file.tail_length(line);
        file.move_entry(tail_start, end);
        return tail_start;
    };
    const int column_position = open_slot(columns_, column);
    const int row_position = open_slot(rows_, row);
    XMI.IR(column_position) = row;
    XMI.BMAT(column_position) = value;
    XMI.C2RP(column_position) = row_position;
    XMI.IC(row_position) = column;
    XMI.R2CP(row_position) = column_position;
}

}  // namespace lu
}  // namespace xolner
